// The rule that brings a window into the screen's available area: kept where it fits, moved the
// shortest way where it does not, shrunk as far as it may when larger, its top-left always on the area.
#include <QtTest>

#include "gui/toolkit/ScreenFit.h"

using vemro::ui::fitFrame;

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void aFrameIsBroughtIntoTheArea_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("smallest");
        QTest::addColumn<QRect>("fitted");
        // The area: a screen of 640 x 512 to the right of another, below a panel 30 high.
        const QSize fixed(281, 417);
        QTest::newRow("fits: stays") << QRect(900, 100, 281, 417) << fixed << QRect(900, 100, 281, 417);
        QTest::newRow("fits the edges exactly")
            << QRect(640, 30, 640, 512) << QSize(640, 512) << QRect(640, 30, 640, 512);
        QTest::newRow("beyond the right") << QRect(1425, 293, 281, 233) << QSize(281, 233) << QRect(999, 293, 281, 233);
        QTest::newRow("below the bottom") << QRect(838, 245, 281, 417) << fixed << QRect(838, 125, 281, 417);
        QTest::newRow("left of and above") << QRect(500, 0, 281, 417) << fixed << QRect(640, 30, 281, 417);
        QTest::newRow("wider, resizable: as wide as the area")
            << QRect(515, 100, 889, 331) << QSize(200, 100) << QRect(640, 100, 640, 331);
        QTest::newRow("larger, resizable down to a limit")
            << QRect(700, 60, 900, 600) << QSize(700, 550) << QRect(640, 30, 700, 550);
        QTest::newRow("larger, fixed: top-left on the area")
            << QRect(515, -20, 889, 600) << QSize(889, 600) << QRect(640, 30, 889, 600);
    }

    void aFrameIsBroughtIntoTheArea() {
        QFETCH(QRect, frame);
        QFETCH(QSize, smallest);
        QFETCH(QRect, fitted);
        QCOMPARE(fitFrame(frame, QRect(640, 30, 640, 512), smallest), fitted);
    }
};

QTEST_GUILESS_MAIN(TestScreenFit)
#include "test_screen_fit.moc"
