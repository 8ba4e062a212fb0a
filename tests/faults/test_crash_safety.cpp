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

}  // namespace

class TestCrashSafety : public test::FaultTest {
    Q_OBJECT

public:
    TestCrashSafety() : FaultTest(Rig::Own) {}

private slots:
    void killedAfterReportedRows_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("after the first row") << 1;
        QTest::newRow("after five rows") << 5;
    }
    void killedAfterReportedRows() {
        QFETCH(int, rows);
        FaultRig rig;
        const std::string settings = rig.standardSettings(true);
        rig.dir.write("Einstellungen.ini", settings);
        QVERIFY(rig.startPlant());
        Driver driver({"rows", QString::fromStdString(rig.dir.str())});
        QStringList reported;
        while (reported.size() < rows) {
            const QString line = driver.nextLine();
            QVERIFY2(line.startsWith("row "), qPrintable(line));
            reported << line.mid(4);
        }
        driver.kill();
        QVERIFY(driver.killed());

        // The reported rows, and at most the one more row that was written before the kill came.
        QCOMPARE(rig.logFiles().size(), std::size_t(1));
        const QStringList lines = FaultRig::logLines(rig.logFiles()[0]);
        QVERIFY2(lines.size() == rows + 1 || lines.size() == rows + 2, qPrintable(lines.join('|')));
        QCOMPARE(lines.mid(0, rows + 1), FaultRig::withHeader(reported));
        const QRegularExpression row(QStringLiteral("^-?[0-9,]+;-?[0-9,]+;-?[0-9,]+$"));
        for (const QString& line : lines.mid(1)) QVERIFY2(row.match(line).hasMatch(), qPrintable(line));
        // Nothing saved the settings; they are as they were.
        QCOMPARE(rig.dir.read("Einstellungen.ini"), settings);
    }

    // Kills in turn after 0 to 4 saves of a run; each run starts from the file the last one left.
    void killedWhileSaving() {
        FaultRig rig;
        rig.dir.write("Einstellungen.ini", settingsFile(rig.dir.str(), 0).toStdString());
        long last = 0;  // the save the file is known to hold
        for (int round = 0; round < 5; ++round) {
            const long first = 1000L * (round + 1);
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

            // Either the save reported last or the one under way when the kill came.
            const QByteArray now = QByteArray::fromStdString(rig.dir.read("Einstellungen.ini"));
            const long next = saved == last ? first : saved + 1;
            QVERIFY2(now == settingsFile(rig.dir.str(), saved) || now == settingsFile(rig.dir.str(), next),
                     qPrintable(QString("round %1: %2 bytes, starting %3")
                                    .arg(round)
                                    .arg(now.size())
                                    .arg(QString::fromLatin1(now.left(60)))));
            last = now == settingsFile(rig.dir.str(), saved) ? saved : next;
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
