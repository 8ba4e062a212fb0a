// The progress window frmFortschritt: its look, and the bar showing the procedure's value.
#include <QProgressBar>
#include <QtTest>

#include "gui/modules/frmFortschritt.h"
#include "gui/toolkit/Twips.h"

using vemro::ui::twips;

// Checks a freshly built progress window against its expected geometry, flags and bar range, then
// passes fractional values to setProgress and reads back the integer the bar holds. Each data row
// builds its own window, so no progress carries over between rows.
class ProgressWindowTest : public QObject {
    Q_OBJECT
private slots:
    void window();
    void barShowsWholeSteps_data();
    void barShowsWholeSteps();
};

void ProgressWindowTest::window() {
    vemro::frmFortschritt w;
    QCOMPARE(w.windowTitle(), QString("Fortschritt"));
    QVERIFY(!w.parentWidget());
    QCOMPARE(w.size(), QSize(twips(4560), twips(375)));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.pos(), QPoint(twips(6930), twips(3960)));
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.windowModality(), Qt::NonModal);

    auto* bar = w.findChild<QProgressBar*>("fortschritt");
    // QVERIFY returns from the test on null, so the checks below can dereference the bar.
    QVERIFY(bar);
    QCOMPARE(bar->geometry(), vemro::ui::twipsRect(0, 0, 4575, 375));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
}

void ProgressWindowTest::barShowsWholeSteps_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("empty") << 0.0f << 0;
    // Separates cutting off from rounding: 99.9 must show 99, where rounding would already give
    // 100. The 8.3 row gives 8 either way.
    QTest::newRow("nine heater fields") << 99.9f << 99;
    QTest::newRow("full") << 100.0f << 100;
    QTest::newRow("one write") << 8.3f << 8;
}

void ProgressWindowTest::barShowsWholeSteps() {
    QFETCH(float, value);
    QFETCH(int, shown);
    vemro::frmFortschritt w;
    w.setProgress(value);
    QCOMPARE(w.findChild<QProgressBar*>("fortschritt")->value(), shown);
}

QTEST_MAIN(ProgressWindowTest)
#include "test_progress_window.moc"
