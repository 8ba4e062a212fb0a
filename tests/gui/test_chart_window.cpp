// frmChart and its holder: hidden loading, showing the collected samples, discarding on close, the look.
#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <QToolTip>
#include <cstdlib>
#include <ctime>
#include <random>

#include "gui/monitor/frmChart.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/Twips.h"
#include "support/ChartGridText.h"

using namespace vemro;

namespace {

// The weekday matters to the axis tests: a run of 30 days from this Monday morning has its next
// Monday on 29.12.2025, which is the first label expected there.
constexpr std::int64_t kMonday0600 = 1'766'383'200;  // 2025-12-22 06:00:00 UTC

// A clock that tells the time the test sets.
class SetClock : public Clock {
public:
    // The tests take their times from seconds(); this one returns an empty local time, so no
    // expected text can rest on it.
    LocalDateTime now() const override { return {}; }
    std::int64_t seconds() const override { return time; }
    std::int64_t time = kMonday0600;
};

// The time now, for samples whose time the test does not look at.
std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A chart shown with its plot at `size`, drawn once.
void showWithPlotSize(frmChart& chart, QSize size) {
    // The window is resized by the difference between the wanted and the present plot size, so
    // whatever surrounds the plot keeps its share. It has to be shown first, so that the sizes
    // subtracted are laid-out ones, and the direct replot makes pixel coordinates valid for the
    // new size as soon as this returns.
    chart.show();
    chart.resize(chart.size() - chart.chart()->size() + size);
    chart.chart()->replot();
}

// `count` samples of noise around 50, 150 and 250, and one burner sample of 2000 at `spikeAt`.
void addNoise(frmChart& chart, int count, int spikeAt) {
    // A fixed seed gives the same noise on each run, so a failing picture or point list can be
    // reproduced.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> noise(-20, 20);
    for (int i = 0; i < count; ++i) {
        // At the spike no random number is drawn for the burner, so the sequence shifts by one
        // from there on. Sample i becomes measurement i + 1, because the chart already holds its
        // initial data as measurement 0.
        const auto burner = static_cast<std::int16_t>(i == spikeAt ? 2000 : 150 + noise(random));
        const auto tank = static_cast<std::int16_t>(250 + noise(random));
        chart.AddData({static_cast<std::int16_t>(50 + noise(random)), burner, tank}, now());
    }
}

// Moves the pointer to `pos` of the plot, with `buttons` held.
void hover(QCustomPlot* plot, QPointF pos, Qt::MouseButtons buttons = Qt::NoButton) {
    // A move event carries no button of its own; held buttons go in the separate argument, which
    // is what tells a drag from a hover. sendEvent delivers before it returns, so callers can
    // check the tooltip on the next line.
    QMouseEvent move(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &move);
}

// Finds an action by its exact text among those added directly to the widget, and returns null
// when there is none, so callers verify the result before they trigger it.
QAction* actionNamed(QWidget* widget, const QString& text) {
    for (QAction* a : widget->actions()) {
        if (a->text() == text) return a;
    }
    return nullptr;
}

// The x axis' tick labels for its current range.
QStringList tickLabels(QCustomPlot* plot) {
    QVector<double> ticks;
    QVector<QString> labels;
    // Asks the ticker itself instead of reading a drawn axis, so no replot is needed. The null
    // pointer leaves out the sub-ticks, and the C locale with no decimals keeps plain numbers
    // independent of the machine's language.
    plot->xAxis->ticker()->generate(plot->xAxis->range(), QLocale::c(), 'f', 0, ticks, nullptr, &labels);
    return QStringList(labels.begin(), labels.end());
}

struct Reading {
    std::int16_t room, burner, tank;
};

// The points of graph `index` as (measurement, value) pairs.
QList<QPointF> points(const frmChart* chart, int index) {
    // Reads what the graph currently holds, which in a wide view can be fewer points than there
    // are samples. The grid has the full series.
    QList<QPointF> list;
    const auto data = chart->chart()->graph(index)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) list << QPointF(it->key, it->value);
    return list;
}

// The texts of columns 1, 2, 3 of grid row `row`.
QStringList rowTexts(const frmChart* chart, std::size_t row) {
    QStringList texts;
    // Grid rows and columns count from 1 here: row 1 is the initial data and row 2 the first
    // sample, whereas series() is indexed from 0.
    for (int column = 1; column <= 3; ++column) texts << QString::fromStdString(dataText(chart->grid(), row, column));
    return texts;
}

// Processes the pending events as a pump does, among them a closed window's destruction.
void processPendingEvents() { QCoreApplication::processEvents(); }

}  // namespace

// Life-cycle tests go through ChartWindowHolder, which makes, shows and drops the window; drawing,
// hover and axis tests mostly build a frmChart directly. Either way a test makes its own chart, so
// no samples carry over from one to the next. A slot ending in _data supplies the rows for the
// slot of the same name, which runs once per row and reads them with QFETCH.
class TestChartWindow : public QObject {
    Q_OBJECT

private slots:
    void firstSampleLoadsTheWindowHidden() {
        ChartWindowHolder holder;
        QVERIFY(!holder.window());
        holder.addData({21, 65, 48}, now());
        frmChart* chart = holder.window();
        QVERIFY(chart);
        QVERIFY(!chart->isVisible());
        QCOMPARE(chart->windowTitle(), QStringLiteral("Temperaturverlauf"));
        // One sample gives two rows, because a new chart starts with a row of initial data.
        QCOMPARE(chart->grid().rowCount(), 2u);
        QCOMPARE(dataText(chart->grid(), 2, 1), std::string("21"));
        QCOMPARE(dataText(chart->grid(), 2, 2), std::string("65"));
        QCOMPARE(dataText(chart->grid(), 2, 3), std::string("48"));
        holder.addData({-5, 0, 1}, now());
        // The second sample must go into the existing window; a new one would lose the first
        // sample.
        QCOMPARE(holder.window(), chart);
    }

    void showShowsTheSamplesCollectedSoFar() {
        ChartWindowHolder holder;
        const QList<Reading> samples = {{21, 65, 48}, {22, 70, 49}, {-5, 72, 50}};
        for (const Reading& s : samples) holder.addData({s.room, s.burner, s.tank}, now());
        holder.show();
        frmChart* chart = holder.window();
        QVERIFY(chart->isVisible());
        // Key 0 is the initial data (1, 10, 20), so the n-th sample sits at key n and three
        // samples end at key 3.
        const QList<QPointF> room = {{0, 1}, {1, 21}, {2, 22}, {3, -5}};
        const QList<QPointF> burner = {{0, 10}, {1, 65}, {2, 70}, {3, 72}};
        const QList<QPointF> tank = {{0, 20}, {1, 48}, {2, 49}, {3, 50}};
        QCOMPARE(points(chart, 0), room);
        QCOMPARE(points(chart, 1), burner);
        QCOMPARE(points(chart, 2), tank);
        // Every point in view.
        QCOMPARE(chart->chart()->xAxis->range().lower, 0.0);
        QCOMPARE(chart->chart()->xAxis->range().upper, 3.0);
        // The y range is checked for the extremes it must include, not for exact limits, which
        // leaves the chart free to add a margin.
        QVERIFY(chart->chart()->yAxis->range().contains(-5));
        QVERIFY(chart->chart()->yAxis->range().contains(72));

        // Showing again keeps the same window, and brings a minimised one back.
        chart->showMinimized();
        holder.show();
        QCOMPARE(holder.window(), chart);
        QVERIFY(!chart->isMinimized());
        QVERIFY(chart->isVisible());
    }

    void showWithoutSamplesShowsTheInitialData() {
        ChartWindowHolder holder;
        holder.show();
        QVERIFY(holder.window()->isVisible());
        QCOMPARE(points(holder.window(), 0), (QList<QPointF>{{0, 1}}));
        QCOMPARE(points(holder.window(), 1), (QList<QPointF>{{0, 10}}));
        QCOMPARE(points(holder.window(), 2), (QList<QPointF>{{0, 20}}));
    }

    void closingDiscardsTheWindowAndTheNextSampleStartsAfresh_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }

    void closingDiscardsTheWindowAndTheNextSampleStartsAfresh() {
        QFETCH(bool, shown);
        ChartWindowHolder holder;
        holder.addData({21, 65, 48}, now());
        holder.addData({22, 66, 49}, now());
        if (shown) holder.show();
        // A QPointer turns null when its object is destroyed, so the test can tell a window that
        // is merely closed from one that is gone.
        QPointer<frmChart> first = holder.window();
        // Qt sends the close event to a hidden widget too, so the same path is tested for a window
        // that was never shown.
        QVERIFY(first->close());
        // The holder lets go of the window at once, although the object itself lives until the
        // pending events are processed. A sample arriving in between therefore starts a new
        // window.
        QVERIFY(!holder.window());
        QVERIFY(!first->isVisible());
        processPendingEvents();
        QVERIFY(first.isNull());

        holder.addData({30, 80, 55}, now());
        frmChart* second = holder.window();
        QVERIFY(second);
        QVERIFY(!second->isVisible());
        QCOMPARE(second->grid().rowCount(), 2u);
        // The fresh window has its own initial row and the new sample; 21 and 22 from the closed
        // one are gone.
        QCOMPARE(rowTexts(second, 1), (QStringList{"1", "10", "20"}));
        QCOMPARE(rowTexts(second, 2), (QStringList{"30", "80", "55"}));
    }

    void closeAllDestroysTheWindowEvenWithoutAnEventLoop() {
        QPointer<frmChart> closedEarlier, open;
        {
            ChartWindowHolder holder;
            holder.addData({1, 2, 3}, now());
            closedEarlier = holder.window();
            // Closed but with no events processed afterwards, this window may still be waiting for
            // its destruction when the next one opens. closeAll() has to take care of both.
            closedEarlier->close();
            holder.show();
            open = holder.window();
            QVERIFY(open != closedEarlier);
            holder.closeAll();
            QVERIFY(!holder.window());
            QVERIFY(closedEarlier.isNull());
            QVERIFY(open.isNull());
            // The holder stays usable after closeAll(): a new sample makes a third window, which
            // the holder's destructor must destroy at the end of the block.
            holder.addData({4, 5, 6}, now());
            open = holder.window();
        }
        QVERIFY(open.isNull());
    }

    void layoutAndLook() {
        frmChart chart;
        // The plot keeps its designed size; the read-out below it adds to the window's.
        QCOMPARE(chart.size(), QSize(ui::twips(9885), ui::twips(7005) + chart.view()->readOutHeight()));
        auto* plot = chart.findChild<QCustomPlot*>(QStringLiteral("chart"));
        QVERIFY(plot);
        QCOMPARE(plot, chart.chart());
        // The window has not been shown yet, so the layout is applied by hand; otherwise the
        // plot's geometry could be read before it is set.
        chart.view()->layout()->activate();
        QCOMPARE(plot->geometry(), ui::twipsRect(0, 0, 9855, 6975));

        QCOMPARE(plot->graphCount(), 3);
        QCOMPARE(plot->legend->itemCount(), 3);
        QVERIFY(plot->legend->visible());
        const QStringList names = {"Raum", "Brenner", "Speicher"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(plot->graph(i)->name(), names[i]);
            QVERIFY(plot->legend->hasItemWithPlottable(plot->graph(i)));
        }
        QCOMPARE(plot->xAxis->label(), QStringLiteral("Messung"));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("Temperatur"));
        QVERIFY(plot->interactions().testFlag(QCP::iRangeDrag));
        QVERIFY(plot->interactions().testFlag(QCP::iRangeZoom));

        QStringList actions;
        for (const QAction* a : plot->actions()) actions << a->text();
        QVERIFY(actions.contains(QStringLiteral("Als Bild speichern...")));

        // The chart grows and shrinks with the window, keeping its margin.
        chart.show();
        // The margin is measured once and must hold for both a larger and a smaller window.
        // showWithPlotSize() relies on this too.
        const QSize margin = chart.size() - plot->size();
        chart.resize(1200, 900);
        QCOMPARE(plot->size(), QSize(1200, 900) - margin);
        chart.resize(400, 300);
        QCOMPARE(plot->size(), QSize(400, 300) - margin);
    }

    void theAxesFollowTheDataUntilTheUserZoomsOrPans() {
        ChartWindowHolder holder;
        holder.show();
        QCustomPlot* plot = holder.window()->chart();
        holder.addData({20, 60, 40}, now());
        // Drawing follows a sample with a delay, so the test polls until the axis reaches key 1,
        // the first sample.
        QTRY_COMPARE(plot->xAxis->range().upper, 1.0);

        // A pan, as a drag with the mouse makes it, leaves the view where the user put it.
        plot->xAxis->setRange(0.2, 0.8);
        // The value 300 lies far above the earlier ones, so a view that still followed the data
        // would have to change.
        holder.addData({21, 300, 41}, now());
        // Long enough for a delayed redraw to run; checking at once would pass even if that redraw
        // moved the axis.
        QTest::qWait(300);
        QCOMPARE(plot->xAxis->range(), QCPRange(0.2, 0.8));

        // Takes effect without waiting: keys 0 to 2 for the initial data and two samples, and a y
        // range from the initial 1 up to 300.
        holder.window()->showAllData();
        QCOMPARE(plot->xAxis->range(), QCPRange(0.0, 2.0));
        QVERIFY(plot->yAxis->range().contains(300));
        QVERIFY(plot->yAxis->range().contains(1));
    }

    void samplesAreDrawnTogetherAndOnlyWhileVisible() {
        ChartWindowHolder holder;
        holder.addData({1, 1, 1}, now());
        QSignalSpy replots(holder.window()->chart(), &QCustomPlot::afterReplot);
        // QCustomPlot draws its empty frame once after it is made.
        QTest::qWait(100);
        replots.clear();
        for (int i = 0; i < 50; ++i) holder.addData({20, 60, 40}, now());
        QTest::qWait(300);
        // Samples for a hidden window are stored but cause no drawing.
        QCOMPARE(replots.count(), 0);

        holder.show();
        QTest::qWait(300);
        replots.clear();
        for (int i = 0; i < 50; ++i) holder.addData({21, 61, 41}, now());
        // Fifty samples in a row must end in one common replot. The first check waits for it to
        // happen, and the pause after it shows that no second one follows.
        QTRY_COMPARE(replots.count(), 1);
        QTest::qWait(300);
        QCOMPARE(replots.count(), 1);
        // 1 initial point + 1 first sample + 50 while hidden + 50 while visible = 102, so the
        // samples that came in while hidden are drawn too.
        QCOMPARE(holder.window()->chart()->graph(0)->dataCount(), 102);
    }

    // QtTest calls this slot once before all the tests, wherever it stands in the class.
    void initTestCase() {
        // Times are shown in the local time zone; the expected texts are UTC's.
        qputenv("TZ", "UTC");
        // Makes the C library read TZ again; it may have taken over the old zone already.
        tzset();
    }

    // At any zoom the graphs hold at most four points a pixel column (plus one beyond each edge); zoomed
    // in far enough they hold the samples themselves.
    void theGraphsHoldOnlyWhatTheViewNeeds_data() {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<bool>("raw");
        QTest::newRow("all") << 0.0 << 200000.0 << false;
        QTest::newRow("one per cent") << 100000.0 << 102000.0 << false;
        QTest::newRow("few samples") << 150000.5 << 150300.5 << true;
        // The upper limit lies beyond the last key, 200000, so this row also covers a view that
        // runs past the data.
        QTest::newRow("near the end") << 199990.0 << 200100.0 << true;
    }

    void theGraphsHoldOnlyWhatTheViewNeeds() {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(bool, raw);
        frmChart chart;
        addNoise(chart, 200000, 123456);
        showWithPlotSize(chart, QSize(800, 500));
        QCustomPlot* plot = chart.chart();
        plot->xAxis->setRange(lower, upper);
        plot->replot();
        const int pixels = plot->axisRect()->width();
        for (int g = 0; g < 3; ++g) {
            const QList<QPointF> shown = points(&chart, g);
            // The bound is 4 points per pixel column and 2 for the neighbours outside the edges.
            // It holds for the raw views too.
            QVERIFY(shown.size() <= 4 * pixels + 2);
            if (!raw) continue;
            // One sample beyond each edge is expected, so that the line runs on to the border. For
            // 150000.5 to 150300.5 that is 150001 - 1 = 150000 up to 150300 + 1 = 150301. For
            // 199990 to 200100 it is 199989 up to 200000, cut off at the last row.
            const auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(lower) - 1));
            const auto last = std::min<std::size_t>(chart.grid().rowCount() - 1, static_cast<std::size_t>(upper) + 1);
            QList<QPointF> samples;
            for (std::size_t i = first; i <= last; ++i) samples << QPointF(i, chart.grid().series(g + 1)[i]);
            QCOMPARE(shown, samples);
        }
    }

    // What the graphs are given draws the same picture as all samples would: exactly at full zoom, and
    // with the one spike among 200,000 samples in the full view.
    void thePictureIsThatOfAllSamples_data() {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("full zoom") << 123300.0 << 123600.0;
        QTest::newRow("full zoom, a fraction off") << 123300.3 << 123499.8;
        QTest::newRow("all samples") << 0.0 << 200000.0;
    }

    void thePictureIsThatOfAllSamples() {
        QFETCH(double, lower);
        QFETCH(double, upper);
        constexpr int kSpikeAt = 123456;
        frmChart chart;
        addNoise(chart, 200000, kSpikeAt);
        showWithPlotSize(chart, QSize(800, 500));
        QCustomPlot* plot = chart.chart();
        plot->xAxis->setRange(lower, upper);
        plot->replot();
        // Taken before the graphs are overwritten further down, as the picture to compare with.
        const QImage fed = plot->toPixmap().toImage();

        // The spike's pixel column reaches the spike's height in the burner's red; the initial data is
        // measurement 0, so the spike is measurement kSpikeAt + 1.
        const int x = qRound(plot->xAxis->coordToPixel(kSpikeAt + 1));
        const int y = qRound(plot->yAxis->coordToPixel(2000));
        bool spike = false;
        // A search two pixels around the computed point allows for rounding and for the width of
        // the line; the colour limits allow for blended edges.
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -2; dy <= 2; ++dy) {
                const QColor c = fed.pixelColor(x + dx, y + dy);
                spike = spike || (c.red() > 180 && c.green() < 80 && c.blue() < 80);
            }
        }
        QVERIFY(spike);

        // The view of all samples is tested for the spike alone; the two zoomed views, 300 and
        // 199.5 keys wide, go on to the pixel comparison.
        if (upper - lower > 1000) return;
        for (int g = 0; g < 3; ++g) {
            QVector<QCPGraphData> all;
            const auto values = chart.grid().series(g + 1);
            for (std::size_t i = 0; i < values.size(); ++i) all.push_back(QCPGraphData(i, values[i]));
            // The keys are made in rising order, so the container is told that they are sorted
            // already.
            plot->graph(g)->data()->set(all, true);
        }
        QCOMPARE(plot->toPixmap().toImage(), fed);
    }

    void hoveringReadsOutTheSampleUnderThePointer() {
        SetClock clock;
        frmChart chart(nullptr, &clock);
        const QList<Reading> samples = {{21, 65, 48}, {22, 70, 49}, {-5, 72, 50}, {23, 301, 51}};
        for (const Reading& s : samples) {
            // The clock moves on before the sample is added, so measurement n is stamped 2n
            // seconds after 06:00:00, for example 06:00:06 for the third.
            clock.time += 2;
            chart.AddData({s.room, s.burner, s.tank}, clock.time);
        }
        showWithPlotSize(chart, QSize(600, 400));
        QCustomPlot* plot = chart.chart();
        const double y = plot->axisRect()->center().y();

        // The pointer reads the nearest sample: 2.8 gives measurement 3, and below 0.2 gives the
        // initial data and 0.8 measurement 1.
        hover(plot, QPointF(plot->xAxis->coordToPixel(2.8), y));
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Messung 3\n22.12.2025 06:00:06\nRaum: -5\nBrenner: 72\nSpeicher: 50"));
        // The initial data is no measurement: it has no number and no time.
        hover(plot, QPointF(plot->xAxis->coordToPixel(0.2), y));
        QCOMPARE(QToolTip::text(), QStringLiteral("Startwerte\nRaum: 1\nBrenner: 10\nSpeicher: 20"));
        hover(plot, QPointF(plot->xAxis->coordToPixel(0.8), y));
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Messung 1\n22.12.2025 06:00:02\nRaum: 21\nBrenner: 65\nSpeicher: 48"));
        QCOMPARE(chart.readingText(4),
                 QStringLiteral("Messung 4\n22.12.2025 06:00:08\nRaum: 23\nBrenner: 301\nSpeicher: 51"));
        // Four samples and the initial data occupy 0 to 4, so 5 is past the end and gives an empty
        // text.
        QCOMPARE(chart.readingText(5), QString());

        // Outside the plot, on the axis labels, nothing is read out, nor while the view is dragged.
        hover(plot, QPointF(2, 2));
        // Qt may hide a tooltip with a short delay, so this is polled; the check after the drag is
        // immediate because nothing is visible by then.
        QTRY_VERIFY(!QToolTip::isVisible());
        hover(plot, QPointF(plot->xAxis->coordToPixel(2.0), y), Qt::LeftButton);
        QVERIFY(!QToolTip::isVisible());
    }

    // The menu switches the x axis between measurement numbers and the clock time of the samples.
    void theAxisShowsMeasurementsOrClockTime_data() {
        QTest::addColumn<QList<int>>("steps");  // seconds between samples, repeated
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("labels");
        // Eleven samples follow the start, the last at 06:01:50, so labels every 30 seconds end at
        // 06:01:30.
        QTest::newRow("every 10 s") << QList<int>{10} << 12
                                    << QStringList{"06:00:00", "06:00:30", "06:01:00", "06:01:30"};
        // Five steps of 1 s and one of 3595 s add up to 3600 s, so the first sample after the
        // pause falls exactly on 07:00.
        QTest::newRow("a pause of an hour")
            << QList<int>{1, 1, 1, 1, 1, 3595, 1, 1, 1, 1, 1} << 12 << QStringList{"06:00", "07:00"};
        // 06:10 to 06:30 fall into a pause and onto the sample after it, at 06:39:58, which would crowd
        // the tick of 06:40 on the next sample.
        QTest::newRow("a pause after ten minutes")
            << (QList<int>(299, 2) << 1800 << QList<int>(300, 2)) << 600 << QStringList{"06:00", "06:40"};
        // 39 half-hour steps reach 01:30 on the next day, which takes in midnight as the fourth
        // six-hour label.
        QTest::newRow("over midnight") << QList<int>{1800} << 40
                                       << QStringList{"22.12.\n06:00", "22.12.\n12:00", "22.12.\n18:00",
                                                      "23.12.\n00:00"};
        QTest::newRow("a month, on Mondays")
            << QList<int>{3600} << 24 * 30 << QStringList{"29.12.2025", "05.01.2026", "12.01.2026", "19.01.2026"};
        // 364 daily steps end on 21.12.2026, before the next quarter would begin.
        QTest::newRow("a year, by quarters")
            << QList<int>{86400} << 365 << QStringList{"01.01.2026", "01.04.2026", "01.07.2026", "01.10.2026"};
    }

    void theAxisShowsMeasurementsOrClockTime() {
        QFETCH(QList<int>, steps);
        QFETCH(int, count);
        QFETCH(QStringList, labels);
        SetClock clock;
        frmChart chart(nullptr, &clock);
        // Starts at 1 because the initial data is the first of the `count` rows.
        for (int i = 1; i < count; ++i) {
            // The list of steps is used from its start again when it runs out, so a single entry
            // means an even spacing.
            clock.time += steps[(i - 1) % steps.size()];
            chart.AddData({20, 60, 40}, clock.time);
        }
        showWithPlotSize(chart, QSize(800, 500));
        QCustomPlot* plot = chart.chart();
        QAction* bySample = actionNamed(plot, QStringLiteral("Achse nach Messungen"));
        QAction* byClock = actionNamed(plot, QStringLiteral("Achse nach Uhrzeit"));
        QVERIFY(bySample && byClock);
        QVERIFY(bySample->isChecked());
        QCOMPARE(plot->xAxis->label(), QStringLiteral("Messung"));

        byClock->trigger();
        QVERIFY(!bySample->isChecked());
        QCOMPARE(plot->xAxis->label(), QStringLiteral("Uhrzeit"));
        QCOMPARE(tickLabels(plot), labels);

        bySample->trigger();
        QVERIFY(!byClock->isChecked());
        QCOMPARE(plot->xAxis->label(), QStringLiteral("Messung"));
        // Back on measurement numbers, no label may hold the colon of a clock time.
        QVERIFY(!tickLabels(plot).join(' ').contains(':'));
    }

    void saveImageWritesAReadablePng_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }

    void saveImageWritesAReadablePng() {
        QFETCH(bool, shown);
        ChartWindowHolder holder;
        for (int i = 0; i < 20; ++i) {
            holder.addData({static_cast<std::int16_t>(20 + i % 3), static_cast<std::int16_t>(60 + i), 45}, now());
        }
        if (shown) holder.show();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("verlauf.png"));
        QVERIFY(holder.window()->saveImage(path));
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        QCOMPARE(image.size(), holder.window()->chart()->size());
        // The burner's red line is drawn somewhere.
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y) {
            // Looks for the exact line colour, so at least one pixel must be fully covered; both
            // loops stop at the first hit.
            for (int x = 0; x < image.width() && !red; ++x) red = image.pixelColor(x, y) == QColor(220, 0, 0);
        }
        QVERIFY(red);

        // The directory does not exist, so the file cannot be written and saveImage() must return
        // false.
        QVERIFY(!holder.window()->saveImage(dir.filePath(QStringLiteral("missing/verlauf.png"))));
    }

    void saveFromTheContextMenuAsksForAFileAndReportsAFailure_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("saved") << QStringLiteral("verlauf.png") << QStringList();
        QTest::newRow("failed") << QStringLiteral("missing/verlauf.png")
                                << QStringList{QStringLiteral("Das Bild konnte nicht gespeichert werden.")};
    }

    void saveFromTheContextMenuAsksForAFileAndReportsAFailure() {
        QFETCH(QString, file);
        QFETCH(QStringList, messages);
        QStringList shown;
        // The hook collects the text and answers Ok, so no message box waits for a user. It refers
        // to a local list and is therefore taken out again once the file has been handled.
        ui::setMessageHook([&](const std::string& text, MessageIcon, MessageButtons) {
            shown << QString::fromStdString(text);
            return MessageAnswer::Ok;
        });
        ChartWindowHolder holder;
        holder.addData({21, 65, 48}, now());
        holder.show();
        QAction* save = nullptr;
        for (QAction* a : holder.window()->chart()->actions()) {
            if (a->text() == QStringLiteral("Als Bild speichern...")) save = a;
        }
        QVERIFY(save);
        QCOMPARE(save->shortcut(), QKeySequence(QKeySequence::Save));
        save->trigger();
        // trigger() returns with the dialog open, so the test can look it up among the window's
        // children.
        auto* dialog = holder.window()->findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("png"));

        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        // Stands for the user's choice: the signal is sent directly, with no need to operate the
        // dialog.
        emit dialog->fileSelected(path);
        ui::setMessageHook({});
        QCOMPARE(shown, messages);
        // An image that loads must go with no message, and a file that was not written with
        // exactly the expected one.
        QCOMPARE(QImage(path).isNull(), !messages.isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots of the
// class.
QTEST_MAIN(TestChartWindow)
#include "test_chart_window.moc"
