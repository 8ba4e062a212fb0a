// Vemro Control: starts the program.
#include <QApplication>
#include <QStringList>
#include <utility>
#include <vector>

#include "app/Locations.h"
#include "app/ModuleDialogs.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "core/base/Application.h"
#include "gui/monitor/frmMain.h"
#include "app/Program.h"
#include "gui/toolkit/Controls.h"
#include "gui/toolkit/ScreenFit.h"

int main(int argc, char** argv) {
    vemro::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(vemro::kApplicationTitle));
    vemro::ui::useProgramFont();
    vemro::ui::keepWindowsOnScreen(app);

    const vemro::ProgramFolders folders = vemro::currentProgramFolders();
    vemro::Program program(folders.settingsDir, folders.logDir, folders.dataDir);
    // Files named on the command line (as "Open with" names them) open as past runs once the main
    // window is there.
    const QStringList files = QApplication::arguments().mid(1);
    // Before the splash window and before any port: a second program on the same settings file ends
    // here, its files handed to the program that runs.
    const vemro::SettingsClaim claim = vemro::claimSettingsFile(program.settings().SettingsDir, files);
    if (claim.handedOver) return 0;
    if (!claim.lock) return 1;
    // Later starts hand their files over from here on; what comes before the main window waits for
    // it. Each start's files open as one run, as the files of one command line do.
    vemro::frmMain* shown = nullptr;
    std::vector<QStringList> waiting{files};
    const auto receiver =
        vemro::receiveFiles(program.settings().SettingsDir, [&shown, &waiting](const QStringList& handed) {
            if (shown) {
                shown->chart().openFiles(handed);
            } else {
                waiting.push_back(handed);
            }
        });
    // The splash window first; the main window two seconds later, then the rest of its hooks.
    return vemro::runProgram(program, [&program, &shown, &waiting](vemro::frmMain& window) {
        vemro::attachModuleDialogs(window, program);
        shown = &window;
        QObject::connect(&window, &QObject::destroyed, [&shown] { shown = nullptr; });
        for (const QStringList& group : std::exchange(waiting, {})) window.chart().openFiles(group);
    });
}
