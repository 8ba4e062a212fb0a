// The reading of past runs beside the running program: the progress box of a long reading and its
// "Abbrechen", a quick reading without a box left behind, and a loading let go while it reads.
#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "gui/monitor/RunLoading.h"

using namespace vemro;

namespace {

// Liveness, not speed: how long a step may take on a loaded machine.
constexpr int kBoundMs = 30000;

// A reading that reports a quarter done and then reads on until it is cancelled, as a large file does.
struct SlowReader {
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    LogReadResult operator()(const std::vector<std::filesystem::path>&, const LogReadOptions& options) const {
        options.progress(1, 4);
        while (!options.cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        LogReadResult result;
        result.status = LogReadStatus::Cancelled;
        *ended = true;
        return result;
    }
};

QProgressDialog* shownBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
}

}  // namespace

class TestRunLoading : public QObject {
    Q_OBJECT

private slots:
    // After half a second the box shows how far the reading is; "Abbrechen" ends it, and nothing is
    // delivered.
    void longReadingShowsTheBoxAndStopsOnAbbrechen() {
        QWidget over;
        over.show();
        int delivered = 0;
        SlowReader reader;
        RunLoading loading(
            {"a.csv"}, 2, &over, [&delivered](RunLoading::Loaded&) { ++delivered; }, reader);
        QTRY_VERIFY_WITH_TIMEOUT(shownBox(), kBoundMs);
        QProgressDialog* box = shownBox();
        QCOMPARE(box->windowTitle(), QString::fromUtf8("Verlauf \u00f6ffnen"));
        QCOMPARE(box->labelText(), QString::fromUtf8("Verlauf wird gelesen \u2026"));
        QTRY_COMPARE_WITH_TIMEOUT(box->value(), box->maximum() / 4, kBoundMs);
        QPushButton* cancel = box->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QString("Abbrechen"));
        QVERIFY(!loading.done());
        cancel->click();
        QTRY_VERIFY_WITH_TIMEOUT(loading.done(), kBoundMs);
        QVERIFY(*reader.ended);
        QCOMPARE(delivered, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!shownBox(), kBoundMs);
    }

    // A reading that ends at once is delivered once, and no box stays.
    void quickReadingIsDeliveredOnce() {
        QWidget over;
        int delivered = 0;
        LogReadStatus status = LogReadStatus::Ok;
        RunLoading loading(
            {"a.csv"}, 2, &over,
            [&](RunLoading::Loaded& loaded) {
                ++delivered;
                status = loaded.result.status;
            },
            [](const std::vector<std::filesystem::path>&, const LogReadOptions&) {
                LogReadResult result;
                result.status = LogReadStatus::Refused;
                return result;
            });
        QTRY_VERIFY_WITH_TIMEOUT(loading.done(), kBoundMs);
        QCOMPARE(delivered, 1);
        QCOMPARE(status, LogReadStatus::Refused);
        QCoreApplication::processEvents();
        QVERIFY(!shownBox());
    }

    // A loading let go while it reads (its window closed, the program ending) cancels the reading and
    // waits for its thread; nothing is delivered afterwards.
    void lettingGoCancelsTheReading() {
        QWidget over;
        int delivered = 0;
        SlowReader reader;
        auto loading = std::make_unique<RunLoading>(
            QStringList{"a.csv"}, 2, &over, [&delivered](RunLoading::Loaded&) { ++delivered; }, reader);
        QTest::qWait(50);
        loading.reset();
        QVERIFY(*reader.ended);
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
        QVERIFY(!shownBox());
    }
};

QTEST_MAIN(TestRunLoading)
#include "test_run_loading.moc"
