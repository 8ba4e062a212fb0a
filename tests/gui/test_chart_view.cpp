// ChartView: measuring cursors by click, the read-out, a compared run drawn over the shown one, gaps as breaks.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

#include "gui/monitor/ChartView.h"
#include "support/TableChartSource.h"

using namespace vemro;

namespace {

constexpr std::int64_t kStart = 1'766'383'200;  // 2025-12-22 06:00:00 UTC
constexpr std::optional<double> kGap;

// Samples every `step` seconds: the room rising by half a degree each, the burner at 60,5, no tank.
std::shared_ptr<TableChartSource> rising(int samples, int step, bool approximate = false) {
    std::vector<TableRow> rows;
    for (int i = 0; i < samples; ++i) rows.push_back({kStart + i * step, {20.0 + 0.5 * i, 60.5, kGap}});
    return std::make_shared<TableChartSource>(rows, approximate);
}

// A view shown at a plot size where every sample has pixels of its own.
struct ShownView {
    explicit ShownView(std::shared_ptr<const ChartSource> run) : view(std::move(run)) {
        view.resize(800, 600);
        view.show();
        view.replotNow();
    }
    QPoint at(double key) const {
        const QCustomPlot* plot = view.plot();
        return QPoint(static_cast<int>(plot->xAxis->coordToPixel(key)), plot->axisRect()->center().y());
    }
    // A click well after the one before, so that the two make no double-click.
    void click(double key) {
        QTest::mouseClick(view.plot(), Qt::LeftButton, Qt::NoModifier, at(key),
                          QApplication::doubleClickInterval() + 1);
    }
    // The events of a double-click as the window system sends them: press, release, double-click,
    // release, a few milliseconds apart.
    void doubleClick(double key) {
        const QPoint pos = at(key);
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons, quint64 time) {
            QMouseEvent e(type, pos, view.plot()->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            e.setTimestamp(time);
            QCoreApplication::sendEvent(view.plot(), &e);
        };
        const quint64 t = 1'000'000;
        send(QEvent::MouseButtonPress, Qt::LeftButton, t);
        send(QEvent::MouseButtonRelease, Qt::NoButton, t + 20);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton, t + 120);
        send(QEvent::MouseButtonRelease, Qt::NoButton, t + 140);
    }
    ChartView view;
};

QString cursors(const ChartView& v) {
    const auto text = [](std::optional<std::size_t> c) { return c ? QString::number(*c) : QStringLiteral("-"); };
    return text(v.cursorA()) + "," + text(v.cursorB());
}

QStringList keysAndValues(const QCPGraph* graph) {
    QStringList list;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
        list << (std::isnan(it->value) ? QStringLiteral("%1:gap").arg(it->key)
                                       : QStringLiteral("%1:%2").arg(it->key).arg(it->value));
    }
    return list;
}

}  // namespace

class TestChartView : public QObject {
    Q_OBJECT

private slots:
    // Click A, click B, a third click starts again with A; Esc clears; a drag and a double-click set none.
    void clicksSetTheCursorsInTurn() {
        ShownView shown(rising(10, 30));
        ChartView& v = shown.view;
        QCOMPARE(cursors(v), QStringLiteral("-,-"));
        shown.click(2);
        QCOMPARE(cursors(v), QStringLiteral("2,-"));
        QVERIFY(v.measurementLabel()->text().contains(QStringLiteral("Messcursor A bei Messung 2")));
        shown.click(6);
        QCOMPARE(cursors(v), QStringLiteral("2,6"));
        shown.click(4);
        QCOMPARE(cursors(v), QStringLiteral("4,-"));
        shown.click(8);
        QCOMPARE(cursors(v), QStringLiteral("4,8"));

        // A double-click (its first click, then the double-click) shows all data and leaves the cursors
        // as they were before it.
        shown.doubleClick(1);
        QCOMPARE(cursors(v), QStringLiteral("4,8"));

        // A drag pans the view and sets no cursor.
        QTest::mousePress(v.plot(), Qt::LeftButton, Qt::NoModifier, shown.at(3));
        QMouseEvent move(QEvent::MouseMove, shown.at(5), v.plot()->mapToGlobal(shown.at(5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.plot(), &move);
        QTest::mouseRelease(v.plot(), Qt::LeftButton, Qt::NoModifier, shown.at(5));
        QCOMPARE(cursors(v), QStringLiteral("4,8"));

        v.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QTest::keyClick(&v, Qt::Key_Escape);
        QCOMPARE(cursors(v), QStringLiteral("-,-"));
        QVERIFY(v.measurementLabel()->text().startsWith(QStringLiteral("Messen:")));
    }

    // Between the cursors, per curve: the time, the change, the rate, the extremes and the mean; a curve
    // without values has dashes. Ctrl+C copies the reading and the table.
    void theMeasurementStandsInTheReadOut() {
        ShownView shown(rising(10, 30));
        ChartView& v = shown.view;
        v.placeCursor(7);
        v.placeCursor(1);
        const QString text = v.readOutText();
        QVERIFY2(text.contains(QStringLiteral("Von A (Messung 7) bis B (Messung 1): 00:03:00")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Raum\t3,0\t1,00\t20,5\t23,5\t22,0")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Brenner\t0,0\t0,00\t60,5\t60,5\t60,5")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Speicher\t\u2013\t\u2013\t\u2013\t\u2013\t\u2013")), qPrintable(text));
        QVERIFY(v.measurementLabel()->text().contains(QStringLiteral("Mittel")));

        v.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    // The hover reads the values as the run holds them, the time marked "≈" when it is reckoned, and the
    // read-out line keeps the reading when the pointer leaves the plot.
    void theHoverReadsTheValuesAsHeld() {
        ShownView shown(rising(10, 30, true));
        ChartView& v = shown.view;
        QCOMPARE(v.readingText(3),
                 QStringLiteral("Messung 3\n\u2248%1\nRaum: 21,5\nBrenner: 60,5\nSpeicher: ")
                     .arg(QDateTime::fromSecsSinceEpoch(kStart + 90).toString("dd.MM.yyyy HH:mm:ss")));
        QMouseEvent move(QEvent::MouseMove, shown.at(3), v.plot()->mapToGlobal(shown.at(3)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(v.plot(), &move);
        QVERIFY2(v.readingLabel()->text().startsWith(QStringLiteral("Messung 3 \u00b7 \u2248")),
                 qPrintable(v.readingLabel()->text()));
        QVERIFY(v.readingLabel()->text().contains(QStringLiteral("Raum: 21,5")));
        QMouseEvent away(QEvent::MouseMove, QPointF(1, 1), v.plot()->mapToGlobal(QPoint(1, 1)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.plot(), &away);
        QVERIFY(v.readingLabel()->text().contains(QStringLiteral("Raum: 21,5")));
    }

    // The compared run is drawn dashed in the same colours at the time since its start: its samples two
    // seconds apart fall on every second key of the shown run's one-second samples. The legend names both
    // runs, the hover reads both.
    void aComparedRunIsDrawnOverTheShownOne() {
        ShownView shown(rising(11, 1));
        ChartView& v = shown.view;
        v.setComparison(rising(4, 2), QStringLiteral("vorher"), QStringLiteral("nachher"));
        v.replotNow();
        QCustomPlot* plot = v.plot();
        QCOMPARE(plot->graphCount(), 6);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(plot->graph(i + 3)->pen().color(), plot->graph(i)->pen().color());
            QCOMPARE(plot->graph(i + 3)->pen().style(), Qt::DashLine);
            QCOMPARE(plot->graph(i)->pen().style(), Qt::SolidLine);
        }
        // A legend row per run: its name, then its curves.
        QCOMPARE(plot->legend->itemCount(), 8);
        QCOMPARE(plot->legend->wrap(), 4);
        QCOMPARE(plot->legend->item(1), plot->legend->itemWithPlottable(plot->graph(0)));
        QCOMPARE(plot->legend->item(5), plot->legend->itemWithPlottable(plot->graph(3)));
        QCOMPARE(keysAndValues(plot->graph(3)), QStringList({"0:20", "2:20.5", "4:21", "6:21.5"}));

        const QString reading = v.readingText(4);
        QVERIFY2(reading.contains(QStringLiteral("Raum: 22,0\n")), qPrintable(reading));
        QVERIFY2(reading.contains(QStringLiteral("\n\nnachher\nMessung 2\n")), qPrintable(reading));
        QVERIFY2(reading.endsWith(QStringLiteral("Raum: 21,0\nBrenner: 60,5\nSpeicher: ")), qPrintable(reading));
        // Beyond the compared run's end the hover reads the shown run only.
        QVERIFY(!v.readingText(9).contains(QStringLiteral("nachher")));

        v.setComparison(nullptr, {}, {});
        QCOMPARE(plot->graphCount(), 3);
        QCOMPARE(plot->legend->itemCount(), 3);
    }

    // A missing value and the start of another file break the line.
    void gapsAndPartsBreakTheLine() {
        class Parted : public TableChartSource {
        public:
            using TableChartSource::TableChartSource;
            bool startsPart(std::size_t sample) const override { return sample == 3; }
        };
        auto run = std::make_shared<Parted>(std::vector<TableRow>{{kStart, {20.0, 1.0, 1.0}},
                                                                  {kStart + 1, {kGap, 1.0, 1.0}},
                                                                  {kStart + 2, {22.0, 1.0, 1.0}},
                                                                  {kStart + 100, {23.0, 1.0, 1.0}}});
        ShownView shown(run);
        QCOMPARE(keysAndValues(shown.view.plot()->graph(0)), QStringList({"0:20", "1:gap", "2:22", "2.5:gap", "3:23"}));
    }
};

QTEST_MAIN(TestChartView)
#include "test_chart_view.moc"
