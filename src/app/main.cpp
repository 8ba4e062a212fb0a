// Vemro Control: starts the program.
#include <QApplication>

#include "app/ModuleDialogs.h"
#include "base/Application.h"
#include "monitor/frmMain.h"
#include "ui/Program.h"
#include "ui/Screenshot.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(vemro::kApplicationTitle));

    vemro::ui::Program program;
    vemro::frmMain window(program);
    vemro::attachModuleDialogs(window, program);
    // Ends the program once the main window has closed, whatever other window is still loaded.
    QObject::connect(&window, &vemro::frmMain::programEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    vemro::ui::takeScreenshotIfAsked(window);
    return app.exec();
}
