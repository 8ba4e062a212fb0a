// The program killed outright (SIGKILL): after rows of the log have been reported written, and in the
// middle of saving the settings. The log holds every reported row and no part of another; the settings
// file is always the old one or the new one, never a cut one.
#include <QRegularExpression>
#include <QtTest>
#include <filesystem>

#include "faults/Driver.h"
#include "faults/FaultRig.h"
#include "faults/FaultTest.h"

using namespace vemro;
using test::Driver;
using test::FaultRig;

namespace {

// A settings file of about 4 MiB, so that each save takes a while to write, with the three program
// settings as a save of `n` leaves them (n = 0: as installed).
QByteArray settingsFile(const std::string& folder, long n) {
    QByteArray text = "[Programm]\r\n";
    text += n == 0 ? "COMPort=1\r\nAkInterval=1\r\nLogging=False\r\n"
                   : "COMPort=" + QByteArray::number(n) + "\r\nAkInterval=" + QByteArray::number(n) +
                         "\r\nLogging=" + (n % 2 == 1 ? "True" : "False") + "\r\n";
    text += "PumpQuantum=2\r\nLogVerzeichnis=" + QByteArray::fromStdString(folder) + "/logs\r\n";
    text += "[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\n[Notizen]\r\n";
    for (int line = 1; line <= 45000; ++line)
        text += "Notiz" + QByteArray::number(line) + "=" + QByteArray(80, 'n') + "\r\n";
    return text;
}

// The numbers of one run of saves lie in [kRunSpan * (round + 1), kRunSpan * (round + 2)); the COM
// port number they are saved as holds five runs.
constexpr long kRunSpan = 5000;
// How often a case runs at most when the machine was too slow for the modules' time-out.
constexpr int kRuns = 10;

// The save `n` a file of settingsFile() is by its COM port (1 only as installed: n = 0); -1 for none.
long savedIn(const QByteArray& text) {
    static const QRegularExpression port(QStringLiteral("^\\[Programm\\]\r\nCOMPort=([0-9]+)\r\n"));
    const QRegularExpressionMatch match = port.match(QString::fromLatin1(text.left(40)));
    if (!match.hasMatch()) return -1;
    const long n = match.captured(1).toLong();
    return n == 1 ? 0 : n;
}

}  // namespace

class TestCrashSafety : public test::FaultTest {
    Q_OBJECT

public:
    TestCrashSafety() : FaultTest(Rig::Own) {}

private:
    // The case once; machineSlow when a cycle gave up on a plant that answered every message.
    void killedAfterRows(int rows, bool& machineSlow) {
        FaultRig rig;
        const std::string settings = rig.standardSettings(true);
        rig.dir.write("Einstellungen.ini", settings);
        QVERIFY(rig.startPlant());
        Driver driver({"rows", QString::fromStdString(rig.dir.str())});
        QStringList reported;
        while (reported.size() < rows) {
            const QString line = driver.nextLine();
            machineSlow = rig.gaveUpOnAnsweringPlant(line);
            if (machineSlow) return;
            QVERIFY2(line.startsWith("row "), qPrintable(line));
            reported << line.mid(4);
        }
        driver.kill();
        QVERIFY(driver.killed());

        // The reported rows, and whole rows of the cycles the driver went on to before the kill came:
        // as many as the machine let it run while the lines were read.
        QCOMPARE(rig.logFiles().size(), std::size_t(1));
        const QStringList lines = FaultRig::logLines(rig.logFiles()[0]);
        QVERIFY2(lines.size() >= rows + 1, qPrintable(lines.join('|')));
        QCOMPARE(lines.mid(0, rows + 1), FaultRig::withHeader(reported));
        const QRegularExpression row(QStringLiteral("^-?[0-9,]+;-?[0-9,]+;-?[0-9,]+$"));
        for (const QString& line : lines.mid(1)) QVERIFY2(row.match(line).hasMatch(), qPrintable(line));
        // Nothing saved the settings; they are as they were.
        QCOMPARE(rig.dir.read("Einstellungen.ini"), settings);
    }

private slots:
    void killedAfterReportedRows_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("after the first row") << 1;
        QTest::newRow("after five rows") << 5;
    }
    void killedAfterReportedRows() {
        QFETCH(int, rows);
        for (int run = 1;; ++run) {
            bool machineSlow = false;
            killedAfterRows(rows, machineSlow);
            if (QTest::currentTestFailed() || !machineSlow) return;
            qInfo("run %d: the answers came after the time-out", run);
            QVERIFY2(run < kRuns, "the answers came after the time-out in every run");
        }
    }

    // Kills in turn after 0 to 4 saves of a run; each run starts from the file the last one left.
    void killedWhileSaving() {
        FaultRig rig;
        rig.dir.write("Einstellungen.ini", settingsFile(rig.dir.str(), 0).toStdString());
        long last = 0;  // the save the file is known to hold
        for (int round = 0; round < 5; ++round) {
            // The runs' numbers lie far apart, so that a save tells which run made it.
            const long first = kRunSpan * (round + 1);
            Driver driver({"saves", QString::fromStdString(rig.dir.str()), QString::number(first)});
            QCOMPARE(driver.nextLine(), QStringLiteral("ready"));
            long saved = last;
            for (int n = 0; n < round; ++n) {
                const QString line = driver.nextLine();
                QVERIFY2(line.startsWith("saved "), qPrintable(line));
                saved = line.mid(6).toLong();
            }
            // The kill comes a little later each round, so that it meets a save in its different steps.
            QTest::qSleep(round * 3);
            driver.kill();
            QVERIFY(driver.killed());

            // The save reported last or any later one of this run: the driver goes on saving while the
            // lines are read and the kill is on its way, as many times as the machine lets it.
            const QByteArray now = QByteArray::fromStdString(rig.dir.read("Einstellungen.ini"));
            const long held = savedIn(now);
            const bool whole = held >= 0 && now == settingsFile(rig.dir.str(), held);
            const bool laterOfThisRun = held >= std::max(saved, first) && held < first + kRunSpan;
            QVERIFY2(whole && (held == saved || laterOfThisRun),
                     qPrintable(QString("round %1: %2 bytes, starting %3, reported %4")
                                    .arg(round)
                                    .arg(now.size())
                                    .arg(QString::fromLatin1(now.left(60)))
                                    .arg(saved)));
            last = held;
        }
        // A kill while the new copy was being written leaves that copy behind, never in place.
        int interrupted = 0;
        for (const auto& entry : std::filesystem::directory_iterator(rig.dir.path()))
            if (entry.path().filename().string().starts_with(".Einstellungen")) ++interrupted;
        qInfo("%d of 5 kills came while a new copy was being written", interrupted);
    }
};

QTEST_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
