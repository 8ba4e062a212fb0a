// The Qt pump keeps events flowing during a wait and ties waits to time.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <thread>

#include "core/bus/SerialLink.h"
#include "gui/toolkit/QtPump.h"

using vemro::ui::QtPump;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Posts itself again every time it is handled, so the count says how often events were processed.
class Chain : public QObject {
public:
    int handled = 0;
    void start() { post(); }

private:
    void post() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                ++handled;
                post();
            },
            Qt::QueuedConnection);
    }
};

// Marks itself for deferred deletion from inside a handler and then waits in that handler.
class SelfDeleting : public QObject {
public:
    void run(QtPump& pump, bool& aliveAfterWait) {
        QPointer<SelfDeleting> self(this);
        deleteLater();
        vemro::pumpTimes(pump, 20000);
        aliveAfterWait = !self.isNull();
    }
};

}  // namespace

class TestQtPump : public QObject {
    Q_OBJECT

private slots:
    void eventPostedBeforeAWaitIsHandledDuringIt_data() {
        QTest::addColumn<int>("quantumUs");
        QTest::addColumn<QString>("kind");
        for (int quantum : {1, 10, 2000}) {
            for (const char* kind : {"queued call", "zero timer", "20 ms timer"})
                QTest::newRow(qPrintable(QStringLiteral("%1 us, %2").arg(quantum).arg(kind))) << quantum << kind;
        }
    }
    void eventPostedBeforeAWaitIsHandledDuringIt() {
        QFETCH(int, quantumUs);
        QFETCH(QString, kind);
        QtPump pump(quantumUs);
        QObject context;
        bool handled = false;
        auto handle = [&handled] { handled = true; };
        if (kind == "queued call") QMetaObject::invokeMethod(&context, handle, Qt::QueuedConnection);
        if (kind == "zero timer") QTimer::singleShot(0, &context, handle);
        if (kind == "20 ms timer") QTimer::singleShot(20, &context, handle);
        // 200 ms of pumps at any quantum.
        vemro::pumpTimes(pump, 200000 / quantumUs);
        QVERIFY(handled);
    }

    void manyPumpsDoNotStarveEvents() {
        QtPump pump(1);
        Chain chain;
        chain.start();
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        // 300 ms: events are processed about every millisecond, a busy pump would process them 300,000 times.
        vemro::pumpTimes(pump, 300000);
        QVERIFY2(chain.handled >= 10, qPrintable(QString::number(chain.handled)));
        QVERIFY2(chain.handled < 300000, qPrintable(QString::number(chain.handled)));
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QCoreApplication::removePostedEvents(&chain);
    }

    void waitLastsAboutQuantumTimesPumps_data() {
        QTest::addColumn<int>("quantumUs");
        QTest::addColumn<int>("pumps");
        QTest::newRow("10 us x 100,000") << 10 << 100000;
        QTest::newRow("1 us x 300,000") << 1 << 300000;
        QTest::newRow("1 ms x 300") << 1000 << 300;
        QTest::newRow("3 ms x 100") << 3000 << 100;
    }
    void waitLastsAboutQuantumTimesPumps() {
        QFETCH(int, quantumUs);
        QFETCH(int, pumps);
        QtPump pump(quantumUs);
        const double nominal = 1e-6 * quantumUs * pumps;
        const auto start = Clock::now();
        vemro::pumpTimes(pump, pumps);
        const double elapsed = secondsSince(start);
        // Sanity bounds only: never much shorter (it sleeps to its slots), never ten times longer.
        QVERIFY2(elapsed >= nominal - 0.002, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 10 * nominal, qPrintable(QString::number(elapsed)));
    }

    void stallDuringAWaitIsNotMadeUpWithMissedSlots() {
        QtPump pump(10);
        QObject context;
        QTimer::singleShot(50, &context, [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        const auto start = Clock::now();
        vemro::pumpTimes(pump, 40000);  // 400 ms
        // The pumps after the stall still take their time: about 50 + 300 + 350 ms, not 400.
        const double elapsed = secondsSince(start);
        QVERIFY2(elapsed >= 0.6, qPrintable(QString::number(elapsed)));
    }

    void idleTimeBeforeAWaitIsNotCredited() {
        QtPump pump(10);
        pump.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto start = Clock::now();
        vemro::pumpTimes(pump, 10000);  // 100 ms
        const double elapsed = secondsSince(start);
        QVERIFY2(elapsed >= 0.09, qPrintable(QString::number(elapsed)));
    }

    void objectDeletedLaterSurvivesWaitsInItsOwnHandler() {
        QtPump pump(10);
        QPointer<SelfDeleting> object = new SelfDeleting;
        bool aliveAfterWait = false;
        QMetaObject::invokeMethod(
            object, [&] { object->run(pump, aliveAfterWait); }, Qt::QueuedConnection);
        vemro::pumpTimes(pump, 1000);
        QVERIFY(aliveAfterWait);
        delete object.data();
    }

    void waitUntilReadyEndsAtThePumpWhereItHolds_data() {
        QTest::addColumn<int>("readyAfterMs");  // -1: never; 0: before the wait
        QTest::addColumn<int>("maxPumps");
        QTest::newRow("ready before the wait") << 0 << 100000;
        QTest::newRow("ready 30 ms in") << 30 << 100000;
        QTest::newRow("never ready") << -1 << 20000;
        QTest::newRow("no pumps asked for") << -1 << 0;
    }
    void waitUntilReadyEndsAtThePumpWhereItHolds() {
        QFETCH(int, readyAfterMs);
        QFETCH(int, maxPumps);
        QtPump pump(10);
        QObject context;
        bool ready = readyAfterMs == 0;
        if (readyAfterMs > 0) QTimer::singleShot(readyAfterMs, &context, [&ready] { ready = true; });
        const std::int64_t ran = pump.pumpUntil(maxPumps, [&ready] { return ready; });
        if (maxPumps == 0) {
            QCOMPARE(ran, std::int64_t{0});
        } else if (readyAfterMs == 0) {
            QCOMPARE(ran, std::int64_t{1});
        } else if (readyAfterMs < 0) {
            QCOMPARE(ran, std::int64_t{maxPumps});
        } else {
            // The pump whose slot held the event: 3,000 pumps in, give or take the machine's delays,
            // and far from the end of the wait.
            QVERIFY2(ran >= 2800 && ran < maxPumps / 2, qPrintable(QString::number(ran)));
        }
    }

    void waitsInARowKeepOneScheduleAcrossEarlyEnds() {
        // Each wait ends at an event that makes it ready; the next continues from the pump where the
        // last one stopped, so the pumps of all of them add up to the time they took.
        QtPump pump(10);
        QObject context;
        int events = 0;
        QTimer ticker;
        ticker.setInterval(7);
        connect(&ticker, &QTimer::timeout, [&events] { ++events; });
        const auto start = Clock::now();
        ticker.start();
        std::int64_t pumps = 0;
        for (int i = 0; i < 20; ++i) {
            const int seen = events;
            pumps += pump.pumpUntil(100000, [&] { return events != seen; });
        }
        const double elapsed = secondsSince(start);
        const double pumpSeconds = 1e-5 * static_cast<double>(pumps);
        QVERIFY2(pumpSeconds > 0.5 * elapsed && pumpSeconds <= elapsed + 0.001,
                 qPrintable(QStringLiteral("%1 pumps in %2 s").arg(pumps).arg(elapsed)));
    }

    void waitInsideAHandlerOfAWaitLeavesTheOuterWaitItsEnd() {
        QtPump pump(10);
        QObject context;
        std::int64_t inner = -1;
        QTimer::singleShot(5, &context, [&] { inner = pump.pumpUntil(2000, {}); });
        const std::int64_t outer = pump.pumpUntil(5000, {});
        QCOMPARE(inner, std::int64_t{2000});
        QCOMPARE(outer, std::int64_t{5000});
    }

    void quantumBelowOneCountsAsOne() {
        QtPump pump(10);
        pump.setQuantumUs(0);
        QCOMPARE(pump.quantumUs(), 1);
        pump.setQuantumUs(250);
        QCOMPARE(pump.quantumUs(), 250);
    }
};

QTEST_MAIN(TestQtPump)
#include "test_qt_pump.moc"
