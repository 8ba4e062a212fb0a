// The settings file in every shape it may come in: read-only, missing, empty, junk, huge, with very long
// lines, a byte order mark, other line ends, repeated sections and keys, unreadable values. Each time
// the program starts with sane values, refreshing works or asks for an interval, and closing saves the
// three program settings without touching any other byte (or reports that it could not save).
#include <sys/stat.h>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <random>
#include <set>

#include "core/config/ProfileFile.h"
#include "faults/FaultRig.h"
#include "faults/FaultTest.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/RefreshToggle.h"
#include "support/ProgramTexts.h"

using namespace vemro;
using test::FaultRig;
using test::kNone;
using test::kRed;
using test::Shown;

namespace {

const char kSaveFailed[] = "Die Einstellungen konnten nicht gespeichert werden.";
// What the settings dialog would set before the program ends; closing writes it.
constexpr std::int16_t kNewInterval = 7;
// The "Programm" section a save adds to a file that has none, with the zero values and the new interval.
const QByteArray kAddedSection = "[Programm]\r\nCOMPort=0\r\nAkInterval=7\r\nLogging=False\r\n";

using Lines = std::vector<std::string>;

// A file the plant can be polled with: COM1 leads to it, logging off. "@DIR@" stands for the case's folder.
const Lines kLines = {"[Programm]",          "COMPort=1",        "AkInterval=1",
                      "Logging=False",       "PumpQuantum=2",    "LogVerzeichnis=@DIR@/logs",
                      "[Heizung]",           "Adresse=1",        "Abfrage1=tempbrenner",
                      "Abfrage2=tempkessel", "[Regler]",         "Adresse=2",
                      "Abfrage1=tempraum",   "[Schnittstellen]", "COM1=@DIR@/ttyVEMRO"};

QByteArray joined(const Lines& lines, const std::string& eol) {
    QByteArray text;
    for (const std::string& line : lines) text += QByteArray::fromStdString(line + eol);
    return text;
}

// `lines` after a save of the loaded values with the new interval: the three keys' lines (their
// first copies in the first "Programm" section) end in CR LF, every other line keeps its bytes.
QByteArray saved(const Lines& lines, const std::string& eol) {
    QByteArray text;
    bool programm = false;
    bool done = false;
    std::set<std::string> written;
    for (const std::string& line : lines) {
        if (line.starts_with('[')) {
            done = done || programm;
            programm = !done && line == "[Programm]";
        }
        const std::string key = line.substr(0, line.find('='));
        if (programm && (key == "COMPort" || key == "AkInterval" || key == "Logging") && written.insert(key).second) {
            text += QByteArray::fromStdString(key == "AkInterval" ? "AkInterval=7\r\n" : line + "\r\n");
        } else {
            text += QByteArray::fromStdString(line + eol);
        }
    }
    return text;
}

// Bytes of every value, the same every run.
QByteArray junk(std::size_t size) {
    std::mt19937 random(20240607);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace

class TestSettingsFileFaults : public test::FaultTest {
    Q_OBJECT

private slots:
    void programStartsAndSaves_data() {
        QTest::addColumn<bool>("present");  // the file exists
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("readable");  // the program settings and the module lists can be read
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QByteArray>("after");

        const Lines& lines = kLines;
        QTest::newRow("CR LF line ends") << true << joined(lines, "\r\n") << true << false << saved(lines, "\r\n");
        QTest::newRow("LF line ends") << true << joined(lines, "\n") << true << false << saved(lines, "\n");
        QTest::newRow("CR line ends") << true << joined(lines, "\r") << true << false << saved(lines, "\r");
        QTest::newRow("UTF-8 byte order mark")
            << true << "\xEF\xBB\xBF" + joined(lines, "\r\n") << true << false << "\xEF\xBB\xBF" + saved(lines, "\r\n");

        Lines repeated = lines;
        repeated.insert(repeated.begin() + 3, "AkInterval=9");
        repeated.insert(repeated.begin() + 2, "COMPort=4");
        repeated.insert(repeated.end(),
                        {"[programm]", "COMPort=5", "AkInterval=3", "Logging=True", "[Heizung]", "Abfrage3=tempraum"});
        QTest::newRow("repeated sections and keys")
            << true << joined(repeated, "\r\n") << true << false << saved(repeated, "\r\n");

        Lines huge = lines;
        huge.insert(huge.begin() + 6, "[Notizen]");
        for (int n = 1; n <= 110000; ++n)
            huge.insert(huge.begin() + 6 + n, "Notiz" + std::to_string(n) + "=" + std::string(85, 'n'));
        QTest::newRow("10 MiB") << true << joined(huge, "\r\n") << true << false << saved(huge, "\r\n");

        Lines longLines = lines;
        longLines.insert(longLines.begin() + 1, "Webadresse=" + std::string(100000, 'w'));
        longLines.insert(longLines.begin(), ";" + std::string(100000, 'c'));
        longLines.push_back("[" + std::string(100000, 'S') + "]");
        longLines.push_back(std::string(100000, 'k') + "=" + std::string(100000, 'v'));
        QTest::newRow("lines of 100,000 characters")
            << true << joined(longLines, "\r\n") << true << false << saved(longLines, "\r\n");

        QTest::newRow("read-only") << true << joined(lines, "\r\n") << true << true << joined(lines, "\r\n");

        QTest::newRow("missing") << false << QByteArray() << false << false << kAddedSection;
        QTest::newRow("empty") << true << QByteArray() << false << false << kAddedSection;
        const QByteArray bytes = junk(65536);
        const bool ended = bytes.endsWith('\r') || bytes.endsWith('\n');
        QTest::newRow("binary junk") << true << bytes << false << false
                                     << bytes + (ended ? "" : "\r\n") + kAddedSection;

        const Lines unreadable = {"[Programm]", "COMPort=eins", "AkInterval=99999", "Logging=vielleicht"};
        QTest::newRow("values that are no numbers or truth values")
            << true << joined(unreadable, "\r\n") << false << false
            << QByteArray("[Programm]\r\nCOMPort=0\r\nAkInterval=7\r\nLogging=False\r\n");
    }
    void programStartsAndSaves() {
        QFETCH(bool, present);
        QFETCH(QByteArray, before);
        QFETCH(bool, readable);
        QFETCH(bool, readOnly);
        QFETCH(QByteArray, after);
        FaultRig& rig = *rig_;
        const QByteArray folder = QByteArray::fromStdString(rig.dir.str());
        before.replace("@DIR@", folder);
        after.replace("@DIR@", folder);
        if (present) rig.dir.write("Einstellungen.ini", before.toStdString());
        if (readOnly) QCOMPARE(::chmod(rig.settingsPath().c_str(), 0444), 0);
        if (readable) QVERIFY(rig.startPlant());
        rig.load();

        // The window as it loads: refreshing off, nothing shown yet.
        QVERIFY(rig.window->isVisible());
        QVERIFY(rig.refreshOff());
        QCOMPARE(rig.indicator(), kRed);
        QVERIFY(rig.caption("lbl_tempraum").isEmpty());
        const Settings& settings = rig.program->settings();
        QCOMPARE(settings.ComPortNumber, std::int16_t(readable ? 1 : 0));
        QCOMPARE(settings.RefreshSeconds, std::int16_t(readable ? 1 : 0));
        QCOMPARE(settings.LoggingEnabled, false);
        QCOMPARE(settings.HeaterPrefix, std::string(readable ? "1: " : ": "));
        QCOMPARE(settings.ControllerPrefix, std::string(readable ? "2: " : ": "));
        QCOMPARE(settings.HeaterQueries,
                 readable ? (std::vector<std::string>{"tempbrenner", "tempkessel"}) : std::vector<std::string>{});
        QCOMPARE(settings.ControllerQueries,
                 readable ? std::vector<std::string>{"tempraum"} : std::vector<std::string>{});
        // A value longer than the reading buffer comes back cut to it.
        if (before.contains("Webadresse=")) QCOMPARE(settings.SchoolWebAddress, std::string(kProfileValueMax, 'w'));

        if (readable) {
            rig.switchOn();
            QVERIFY(rig.refreshing());
            QVERIFY(rig.cycle());
            QCOMPARE(rig.takeShown(), kNone);
            const auto answered = FaultRig::answeredCaptions(rig.plant->takeNew());
            QCOMPARE(answered.size(), std::size_t(3));
            for (const auto& [label, value] : answered) QCOMPARE(rig.caption(label.toLatin1().constData()), value);
        } else {
            // No interval: the reminder, and refreshing stays off.
            rig.switchOn();
            QCOMPARE(rig.takeShown(), (std::vector<Shown>{{kRefreshTimeReminder, MessageIcon::None}}));
            QVERIFY(rig.refreshOff());
            // With an interval from the settings dialog, the unset port is reported by the cycle.
            rig.program->settings().RefreshSeconds = kNewInterval;
            rig.switchOn();
            QVERIFY(rig.refreshing());
            QVERIFY(rig.cycle());
            QCOMPARE(rig.takeShown(), (std::vector<Shown>{{kPortFailedMessage, MessageIcon::Information}}));
            QVERIFY(rig.refreshOff());
        }
        QVERIFY(rig.queuedCallHandled());

        rig.program->settings().RefreshSeconds = kNewInterval;
        QSignalSpy ended(rig.window.get(), &frmMain::programEnded);
        rig.window->close();
        QCOMPARE(ended.count(), 1);
        std::vector<Shown> closing{{test::kQuitQuestionText, MessageIcon::Question}};
        if (readOnly) closing.push_back({std::string(kSaveFailed) + "\r" + rig.settingsPath(), MessageIcon::Warning});
        QCOMPARE(rig.takeShown(), closing);
        QCOMPARE(QByteArray::fromStdString(rig.dir.read("Einstellungen.ini")), after);
        // No half-written copy stays beside it.
        for (const auto& entry : std::filesystem::directory_iterator(rig.dir.path()))
            QVERIFY2(!entry.path().filename().string().starts_with(".Einstellungen"), entry.path().c_str());
    }
};

QTEST_MAIN(TestSettingsFileFaults)
#include "test_settings_file_faults.moc"
