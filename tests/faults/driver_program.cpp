// A program for the crash cases to kill: it runs the main window's polling cycles, or saves the settings
// over and over, and says on stdout after each row or save that is done.
//   faults_driver_program rows FOLDER         loads frmMain from FOLDER/Einstellungen.ini, switches
//                                             refreshing on and runs cycles without end; prints
//                                             "row <room>;<burner>;<tank>" after each row reported written
//   faults_driver_program saves FOLDER FIRST  loads the settings and saves them for n = FIRST, FIRST+1, ...
//                                             with COMPort and AkInterval n and Logging True for odd n;
//                                             prints "ready", then "saved <n>" after each save
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Startup.h"
#include "gui/monitor/frmMain.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/MessageBox.h"
#include "app/Program.h"
#include "gui/toolkit/QtSerialPort.h"

using namespace vemro;

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int runCycles(const std::string& folder) {
    Program program(folder);
    frmMain window(program);
    bool told = false;
    ui::setMessageHook([&told](const std::string& text, MessageIcon, MessageButtons) {
        told = true;
        say("message " + text);
        return MessageAnswer::Ok;
    });
    window.show();
    window.findChild<QAction*>(QStringLiteral("mnu_aktualisieren"))->trigger();
    for (;;) {
        told = false;
        window.reloadTick();
        // A cycle without a message that finds the log open has written its row.
        if (!told && program.log().open) {
            const auto caption = [&window](const char* name) {
                return ui::toCp1252(window.findChild<QLabel*>(QLatin1String(name))->text());
            };
            say("row " + caption("lbl_tempraum") + ";" + caption("lbl_tempbrenner") + ";" + caption("lbl_tempkessel"));
        }
    }
}

int runSaves(const std::string& folder, long first) {
    Settings settings;
    settings.SettingsDir = folder;
    ui::QtSerialPort com;
    LoadSettings(settings, com);
    say("ready");
    for (long n = first;; ++n) {
        settings.ComPortNumber = static_cast<std::int16_t>(n);
        settings.RefreshSeconds = static_cast<std::int16_t>(n);
        settings.LoggingEnabled = n % 2 == 1;
        if (!SaveSettings(settings)) {
            say("failed " + std::to_string(n));
            return EXIT_FAILURE;
        }
        say("saved " + std::to_string(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // As the program's own start does.
    prepareProcess();
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "rows" && argc == 3) return runCycles(argv[2]);
    if (mode == "saves" && argc == 4) return runSaves(argv[2], std::strtol(argv[3], nullptr, 10));
    std::fputs("usage: faults_driver_program rows FOLDER | saves FOLDER FIRST\n", stderr);
    return EXIT_FAILURE;
}
