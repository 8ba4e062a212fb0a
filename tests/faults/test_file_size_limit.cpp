// The program under a file-size limit set from outside (`ulimit -f`, a service's limit), with the
// limit's signal at its default action as a shell leaves it: a write that starts at the limit fails,
// and the program says so and goes on instead of ending without a word.
#include <QtTest>
#include <filesystem>

#include "faults/Driver.h"
#include "faults/FaultRig.h"
#include "faults/FaultTest.h"
#include "core/monitor/PollingCycle.h"

using namespace vemro;
using test::Driver;
using test::FaultRig;

namespace {

// Enough rows that the log is larger than the lock file the port's opening writes.
constexpr int kRowsBeforeTheLimit = 12;
// How often a case runs at most when the machine was too slow for the modules' time-out.
constexpr int kRuns = 10;

}  // namespace

class TestFileSizeLimit : public test::FaultTest {
    Q_OBJECT

public:
    TestFileSizeLimit() : FaultTest(Rig::Own) {}

private:
    // The case once; machineSlow when a cycle gave up on a plant that answered every message.
    void rowsBeyondTheLimit(bool& machineSlow) {
        FaultRig rig;
        rig.dir.write("Einstellungen.ini", rig.standardSettings(true));
        QVERIFY(rig.startPlant());
        Driver driver({"rows", QString::fromStdString(rig.dir.str())});
        QStringList reported;
        while (reported.size() < kRowsBeforeTheLimit) {
            const QString line = driver.nextLine();
            if (!line.startsWith("row ")) {
                machineSlow = rig.gaveUpOnAnsweringPlant(line);
                if (machineSlow) return;
                QFAIL(qPrintable(line + " / " + driver.end()));
            }
            reported << line.mid(4);
        }
        QCOMPARE(rig.logFiles().size(), std::size_t(1));
        QVERIFY(driver.limitFileSize(std::filesystem::file_size(rig.logFiles()[0])));
        const QString failed = QStringLiteral("message ") + QString::fromLatin1(kLogWriteFailedMessage);
        int failures = 0;
        while (failures < 3) {
            const QString line = driver.nextLine();
            // A row written before the limit came down.
            if (failures == 0 && line.startsWith("row ")) {
                reported << line.mid(4);
                continue;
            }
            machineSlow = rig.gaveUpOnAnsweringPlant(line);
            if (machineSlow) return;
            if (line != failed) QFAIL(qPrintable(line + " / " + driver.end()));
            ++failures;
        }
        QVERIFY(driver.running());
        driver.kill();
        QCOMPARE(FaultRig::logLines(rig.logFiles()[0]), FaultRig::withHeader(reported));
    }

private slots:
    // After some rows the limit comes down to the log's size, so every further row would start at or
    // beyond it (and the port's lock file still fits). Each cycle reports the failed write, the program
    // goes on polling, and the log keeps exactly the rows reported written.
    void logRowsBeyondTheLimit() {
        for (int run = 1;; ++run) {
            bool machineSlow = false;
            rowsBeyondTheLimit(machineSlow);
            if (QTest::currentTestFailed() || !machineSlow) return;
            qInfo("run %d: the answers came after the time-out", run);
            QVERIFY2(run < kRuns, "the answers came after the time-out in every run");
        }
    }

    // A limit below the settings file's size: the new copy cannot be written, the save reports it and
    // the file stays as it was.
    void settingsSaveBeyondTheLimit() {
        FaultRig rig;
        const std::string settings = rig.standardSettings(false);
        rig.dir.write("Einstellungen.ini", settings);
        Driver driver({"saves", QString::fromStdString(rig.dir.str()), "7"}, 16);
        QCOMPARE(driver.nextLine(), QStringLiteral("ready"));
        const QString line = driver.nextLine();
        if (line != QStringLiteral("failed 7")) QFAIL(qPrintable(line + " / " + driver.end()));
        QCOMPARE(driver.end(), QStringLiteral("exit 1"));
        QCOMPARE(rig.dir.read("Einstellungen.ini"), settings);
    }
};

QTEST_MAIN(TestFileSizeLimit)
#include "test_file_size_limit.moc"
