// The running program's folders, and the installed seed.
#include <QCoreApplication>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Locations.h"
#include "core/config/ProfileFile.h"
#include "core/config/Settings.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

using namespace vemro;

namespace fs = std::filesystem;

// Checks where the program looks for its settings when it runs from the build folder, and that the
// two settings files in the source tree stay in step.
class TestLocations : public QObject {
    Q_OBJECT

private slots:
    void testProgramRunsFromItsBuildFolder() {
        const ProgramFolders folders = currentProgramFolders();
        QVERIFY(!folders.installed);
        QCOMPARE(QString::fromStdString(folders.settingsDir), QCoreApplication::applicationDirPath());
    }

    // The installed seed is the settings file of the source tree without the simulator's device, both
    // with the COM number of the plant simulated inside the program, in the profile file's own form:
    // every line ends in CR LF.
    void installedSeedMatchesTheSettingsFile() {
        const std::string config = std::string(VEMRO_SOURCE_DIR) + "/config";
        test::CountingPump pump;
        test::ScriptedPort port(pump);
        // Copies the file under the name that LoadSettings looks for into a folder of its own.
        // That folder is removed on return, so only the loaded values may be used afterwards, not
        // SettingsDir.
        const auto load = [&](const std::string& name) {
            test::TempDir dir;
            fs::copy_file(config + "/" + name, dir.path() / "Einstellungen.ini");
            Settings s;
            s.SettingsDir = dir.str();
            LoadSettings(s, port);
            return s;
        };
        const Settings installed = load("Einstellungen.install.ini");
        const Settings developer = load("Einstellungen.ini");
        // The installed file must list device 9 and nothing else, so the whole map is compared.
        // The developer's file may list more; at(9) throws if the entry is absent.
        QCOMPARE(installed.SerialDevices, (DeviceMap{{9, "simulation:30"}}));
        QCOMPARE(developer.SerialDevices.at(9), std::string("simulation:30"));
        QCOMPARE(installed.ComPortNumber, developer.ComPortNumber);
        QCOMPARE(installed.RefreshSeconds, developer.RefreshSeconds);
        QCOMPARE(installed.LoggingEnabled, developer.LoggingEnabled);
        QCOMPARE(installed.PumpQuantumUs, developer.PumpQuantumUs);
        QCOMPARE(installed.HeaterPrefix, developer.HeaterPrefix);
        QCOMPARE(installed.ControllerPrefix, developer.ControllerPrefix);
        QCOMPARE(installed.HeaterQueries, developer.HeaterQueries);
        QCOMPARE(installed.ControllerQueries, developer.ControllerQueries);

        // Binary mode keeps each CR in the text as it stands in the file.
        std::ifstream in(config + "/Einstellungen.install.ini", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        QVERIFY(!text.empty());
        QVERIFY(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
        // Looks at the byte before each LF; on failure the offset of the offending LF is printed.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') QVERIFY2(i > 0 && text[i - 1] == '\r', qPrintable(QString::number(i)));
        }
    }
};

QTEST_MAIN(TestLocations)
#include "test_locations.moc"
