// The start-up sequence and the windows the main window's menu opens from here.
#include "app/Startup.h"

#include <QApplication>
#include <csignal>
#include <memory>
#include <utility>

#include "app/QuitOnRequest.h"
#include "app/frmInfo.h"
#include "app/frmStart.h"
#include "gui/config/frmEinstellungen.h"
#include "gui/monitor/frmMain.h"
#include "gui/toolkit/ProgramPort.h"
#include "app/Program.h"
#include "gui/toolkit/QuitSignals.h"

namespace vemro {

void prepareProcess() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

frmStart* showSplash(std::function<void()> showMainWindow) {
    auto* splash = new frmStart(std::move(showMainWindow));
    splash->show();
    return splash;
}

void attachSettingsAndInfo(frmMain& window, Settings& settings) {
    // Each opening loads a fresh dialog, so the port list and the entries are read anew every time, and
    // so is the settings file's section "Schnittstellen": a device entered there while the program runs
    // is listed, and polled once chosen (Com takes the new table at its next opening).
    window.hooks.openSettingsDialog = [&window, &settings] {
        LoadSerialDevices(settings);
        window.com().configure(ui::portSetupFrom(settings));
        frmEinstellungen dialog(
            settings, window.port(), [&window](int milliseconds) { window.setReloadInterval(milliseconds); }, &window);
        dialog.exec();
    };
    window.hooks.openInfoWindow = [&window, &settings] {
        frmInfo info(settings, &window);
        info.exec();
    };
}

int runProgram(Program& program, const std::function<void(frmMain&)>& onShown) {
    std::unique_ptr<frmMain> window;
    // SIGTERM, SIGINT, SIGHUP, the console's close and the session's end: as "Ja", from the splash on.
    ui::QuitSignals quitSignals([&window, &quitSignals] { endOnRequest(window.get(), quitSignals); });
    showSplash([&] {
        window = std::make_unique<frmMain>(program);
        attachSettingsAndInfo(*window, program.settings());
        // The end is the main window's: it has saved the settings and closed the log and the chart.
        // exit(), not quit(): quit() first asks every window to close, and one that refuses (a module
        // dialog finishing its pass) would keep the program running.
        QObject::connect(
            window.get(), &frmMain::programEnded, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        QObject::connect(window.get(), &frmMain::programEnded, qApp, [&quitSignals] { quitSignals.ended(); });
        window->show();
        if (onShown) onShown(*window);
    });
    return QApplication::exec();
}

}  // namespace vemro
