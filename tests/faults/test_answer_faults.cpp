// The polling cycle against modules whose answers go wrong: silent, late, junk, without carriage return,
// a flood, lost characters. Each case: the message and icon, the refresh state, the log and the chart,
// no hang, and a window that still works and polls normally once the modules are well again.
#include <QtTest>

#include "faults/FaultRig.h"
#include "faults/FaultTest.h"
#include "core/monitor/PollingCycle.h"

using namespace vemro;
using test::FaultRig;
using test::kRed;
using test::Shown;

namespace {

// For the late answers: at the default 10 us a pump an exchange gives up 1 s after its message, and
// a heater address this long makes each heater message take about 0.5 s to send. An answer 1.26 s late
// then lands a quarter of a second inside the next exchange instead of at its edge.
const char kLongAddress[] = "heizmodul-kellerraum-links-001";
const char kLateMs[] = "1260";

// The queries of a cycle of FaultRig's settings, in order.
const QStringList kQueries{"1: tempbrenner", "1: tempkessel", "2: tempraum"};
// How often a case runs at most when the plant was too slow to be scheduled to see it.
constexpr int kRuns = 10;

}  // namespace

class TestAnswerFaults : public test::FaultTest {
    Q_OBJECT

private:
    // Refreshing on again with the modules well: the first cycle polls without a message and logs what
    // it shows (it may still meet what the faulty module left in the line, and retry); the next one
    // shows exactly what the modules answered, without a miss.
    void recoversAfter(const std::string& command) {
        FaultRig& rig = *rig_;
        const int commands = rig.plant->count("CTL");
        QVERIFY(rig.plant->control(command));
        QTRY_COMPARE_WITH_TIMEOUT(rig.plant->count("CTL"), commands + 1, 10000);
        const std::size_t logs = rig.logFiles().size();
        rig.switchOn();
        QVERIFY(rig.refreshing());

        QVERIFY(rig.cycle());
        QCOMPARE(rig.takeShown(), std::vector<Shown>{});
        QVERIFY(rig.refreshing());
        const QString first = rig.shownRow();
        for (const QString& value : first.split(';')) QCOMPARE(FaultRig::shownValue(value.toLatin1()), value);
        rig.plant->takeNew();
        const std::int16_t missed = rig.window->pollingCycle().missedAnswers();

        QVERIFY(rig.cycle());
        QCOMPARE(rig.takeShown(), std::vector<Shown>{});
        const auto answered = FaultRig::answeredCaptions(rig.plant->takeNew());
        QCOMPARE(answered.size(), std::size_t(3));
        for (const auto& [label, value] : answered) QCOMPARE(rig.caption(label.toLatin1().constData()), value);
        QCOMPARE(rig.window->pollingCycle().missedAnswers(), missed);
        // The fault ended the old log; the cycles after it write a new one.
        QCOMPARE(rig.logFiles().size(), logs + 1);
        QCOMPARE(FaultRig::logLines(rig.logFiles().back()), FaultRig::withHeader({first, rig.shownRow()}));
        QVERIFY(rig.queuedCallHandled());
    }

    // Two cycles with faults that leave every query answered: each shows and logs what the modules
    // answered. Sets plantReadLate and stops when the plant lost a character that came apart from the one
    // before it.
    void keepRefreshing(const QStringList& faults, int pumpUs, bool junk, bool& plantReadLate) {
        FaultRig& rig = *rig_;
        rig.pumpQuantumUs = pumpUs;
        QVERIFY(rig.start(faults));
        rig.switchOn();
        const bool dropsCharacters = faults.contains(QStringLiteral("--drop-gap-us"));
        QStringList rows;
        for (int cycle = 1; cycle <= 2; ++cycle) {
            const std::size_t chartRows = rig.chartRows();
            QVERIFY(rig.cycle());
            const std::vector<test::Exchange> exchanges = rig.plant->takeNew();
            if (dropsCharacters && test::FaultPlant::texts(exchanges, "RX") != kQueries) {
                plantReadLate = true;
                return;
            }
            QCOMPARE(rig.takeShown(), std::vector<Shown>{});
            QVERIFY(rig.refreshing());
            const auto answered = FaultRig::answeredCaptions(exchanges);
            QCOMPARE(answered.size(), std::size_t(3));
            for (const auto& [label, value] : answered) {
                QCOMPARE(rig.caption(label.toLatin1().constData()), value);
                QCOMPARE(value.isEmpty(), junk);
            }
            QCOMPARE(rig.window->pollingCycle().missedAnswers(), std::int16_t(0));
            // The first sample also loads the chart window, with the rows it starts with.
            QVERIFY(rig.chartRows() > chartRows);
            if (cycle > 1) QCOMPARE(rig.chartRows(), chartRows + 1);
            if (junk) {
                const ChartGrid& grid = rig.window->chart().window()->grid();
                for (int column = 1; column <= ChartGrid::kColumnCount; ++column)
                    QCOMPARE(grid.value(grid.rowCount(), column).value_or(-1), 0);
            }
            rows << rig.shownRow();
        }
        QCOMPARE(rig.logFiles().size(), std::size_t(1));
        QCOMPARE(FaultRig::logLines(rig.logFiles()[0]), FaultRig::withHeader(rows));
        QCOMPARE(rig.faultShows.count, 0);
        QVERIFY(rig.queuedCallHandled());
    }

private slots:
    // Faults under which a query is never answered in time: six retries, and the seventh miss stops
    // refreshing with its message, without chart sample or log row for that cycle.
    void unansweredQueriesStopRefreshing_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("goodCycles");        // cycles that work before the failing one
        QTest::addColumn<QStringList>("received");  // the plant's messages in the failing cycle; empty: garbled
        QTest::addColumn<QString>("cure");          // the control command that makes the modules well

        const QStringList burnerSeven(7, QStringLiteral("1: tempbrenner"));
        QTest::newRow("silent from the start") << QStringList{"--silent", "all"} << 0 << burnerSeven << "silent off";
        QTest::newRow("silent after four answers")
            << QStringList{"--silent-after", "4"} << 1
            << (QStringList{"1: tempbrenner"} + QStringList(7, QStringLiteral("1: tempkessel"))) << "silent off";
        QTest::newRow("answers without carriage return") << QStringList{"--no-cr"} << 0 << burnerSeven << "nocr off";
        QTest::newRow("flood of 1 MiB without carriage return")
            << QStringList{"--flood", "1048576"} << 0 << burnerSeven << "flood 0";
        // The program sends a character every 2 ms; the plant loses every one after the first.
        QTest::newRow("characters lost at a 5 ms gap")
            << QStringList{"--drop-gap-us", "5000"} << 0 << QStringList{} << "dropgap 0";
        // Every answer comes long after the cycle has given up (and after the case has ended).
        QTest::newRow("answers later than the whole cycle")
            << QStringList{"--late", "30000"} << 0 << burnerSeven << "late 0";
    }
    void unansweredQueriesStopRefreshing() {
        QFETCH(QStringList, faults);
        QFETCH(int, goodCycles);
        QFETCH(QStringList, received);
        QFETCH(QString, cure);
        FaultRig& rig = *rig_;
        QVERIFY(rig.start(faults));
        rig.switchOn();
        QVERIFY(rig.refreshing());
        QVERIFY(rig.loggingIndicatorShown());
        QStringList rows;
        std::size_t chartRows = 0;
        for (int i = 0; i < goodCycles; ++i) {
            QVERIFY(rig.cycle());
            QCOMPARE(rig.takeShown(), std::vector<Shown>{});
            rows << rig.shownRow();
            chartRows = rig.chartRows();
        }
        rig.plant->takeNew();

        QCOMPARE(rig.faultShows.count, 0);
        QVERIFY(rig.cycle());
        QVERIFY(rig.eventsDuringCycle);
        QVERIFY(rig.faultShows.count > 0);
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{kNoMoreValuesMessage, MessageIcon::Warning}}));
        QVERIFY(rig.refreshOff());
        QCOMPARE(rig.indicator(), kRed);
        QVERIFY(!rig.loggingIndicatorShown());
        QCOMPARE(rig.window->pollingCycle().missedAnswers(), std::int16_t(0));
        QVERIFY(!rig.program->log().open);
        QVERIFY(!rig.window->port().held());
        QVERIFY(!rig.window->com().isOpen());
        QCOMPARE(rig.chartRows(), chartRows);
        if (goodCycles == 0) {
            QVERIFY(rig.logFiles().empty());
        } else {
            QCOMPARE(rig.logFiles().size(), std::size_t(1));
            QCOMPARE(FaultRig::logLines(rig.logFiles()[0]), FaultRig::withHeader(rows));
        }
        if (!received.isEmpty()) QCOMPARE(test::FaultPlant::texts(rig.plant->takeNew(), "RX"), received);
        QVERIFY(rig.queuedCallHandled());

        recoversAfter(cure.toStdString());
    }

    // Faults that leave every query answered in time: the cycle goes on as usual.
    void answeredQueriesKeepRefreshing_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("pumpUs");
        QTest::addColumn<bool>("junk");  // the answers hold no digit: the labels go empty, the chart takes 0

        QTest::newRow("answers late within the time-out") << QStringList{"--late", "100"} << 2 << false;
        // At the default 10 us a pump a character goes out every 10 ms: far enough apart that the plant
        // reads each one on its own even when it is slow to be scheduled.
        QTest::newRow("characters lost only closer than the pacing")
            << QStringList{"--drop-gap-us", "2000"} << 10 << false;
        QTest::newRow("junk answers") << QStringList{"--garbage"} << 2 << true;
    }
    void answeredQueriesKeepRefreshing() {
        QFETCH(QStringList, faults);
        QFETCH(int, pumpUs);
        QFETCH(bool, junk);
        // A plant that is slow to be scheduled reads characters sent apart as if they came together, and
        // loses one: that run shows the plant's delay, not the case, and the case runs again.
        for (int run = 1;; ++run) {
            bool plantReadLate = false;
            keepRefreshing(faults, pumpUs, junk, plantReadLate);
            if (QTest::currentTestFailed() || !plantReadLate) return;
            qInfo("run %d: the plant read late and lost a character", run);
            QVERIFY2(run < kRuns, "the plant read late in every run");
            rig_.reset();
            rig_ = std::make_unique<FaultRig>();
        }
    }

    // Answers that come later than their exchange's time-out arrive while the retry goes out and are
    // dropped with whatever came before its closing carriage return: no exchange takes the answer to
    // the one before it. Every query misses, and the seventh miss stops refreshing without a row.
    void lateAnswersAreNeverTakenForTheNextExchange() {
        FaultRig& rig = *rig_;
        rig.pumpQuantumUs = 10;
        std::string settings = rig.standardSettings();
        settings.replace(settings.find("Adresse=1\r\n"), 11, std::string("Adresse=") + kLongAddress + "\r\n");
        rig.dir.write("Einstellungen.ini", settings);
        QVERIFY(rig.startPlant({"--heater-address", kLongAddress, "--late", kLateMs}));
        rig.load();
        rig.switchOn();

        QVERIFY(rig.cycle());
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{kNoMoreValuesMessage, MessageIcon::Warning}}));
        QVERIFY(rig.refreshOff());
        QVERIFY(rig.faultShows.count > 0);
        QVERIFY(rig.logFiles().empty());
        const QString burner = QString(kLongAddress) + ": tempbrenner";
        QCOMPARE(test::FaultPlant::texts(rig.plant->takeNew(), "RX"), QStringList(7, burner));
        QVERIFY(rig.queuedCallHandled());

        recoversAfter("late 0");
    }
};

QTEST_MAIN(TestAnswerFaults)
#include "test_answer_faults.moc"
