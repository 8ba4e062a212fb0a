// frmChart and its holder: hidden loading, showing the collected samples, discarding on close, the look.
#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include "monitor/frmChart.h"
#include "ui/MessageBox.h"
#include "ui/Twips.h"

using namespace vemro;

namespace {

struct Sample {
    std::int16_t room, burner, tank;
};

// The points of graph `index` as (measurement, value) pairs.
QList<QPointF> points(const frmChart* chart, int index) {
    QList<QPointF> list;
    const auto data = chart->chart()->graph(index)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) list << QPointF(it->key, it->value);
    return list;
}

// Runs the deferred deletes that only an event loop would run otherwise.
void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class TestChartWindow : public QObject {
    Q_OBJECT

private slots:
    void firstSampleLoadsTheWindowHidden() {
        ChartWindowHolder holder;
        QVERIFY(!holder.window());
        holder.addData(21, 65, 48);
        frmChart* chart = holder.window();
        QVERIFY(chart);
        QVERIFY(!chart->isVisible());
        QCOMPARE(chart->windowTitle(), QStringLiteral("Temperaturverlauf"));
        QCOMPARE(chart->grid().rowCount(), 2u);
        QCOMPARE(chart->grid().dataText(2, 1), std::string("21"));
        QCOMPARE(chart->grid().dataText(2, 2), std::string("65"));
        QCOMPARE(chart->grid().dataText(2, 3), std::string("48"));
        holder.addData(-5, 0, 1);
        QCOMPARE(holder.window(), chart);
    }

    void showShowsTheSamplesCollectedSoFar() {
        ChartWindowHolder holder;
        const QList<Sample> samples = {{21, 65, 48}, {22, 70, 49}, {-5, 72, 50}};
        for (const Sample& s : samples) holder.addData(s.room, s.burner, s.tank);
        holder.show();
        frmChart* chart = holder.window();
        QVERIFY(chart->isVisible());
        const QList<QPointF> room = {{0, 1}, {1, 21}, {2, 22}, {3, -5}};
        const QList<QPointF> burner = {{0, 10}, {1, 65}, {2, 70}, {3, 72}};
        const QList<QPointF> tank = {{0, 20}, {1, 48}, {2, 49}, {3, 50}};
        QCOMPARE(points(chart, 0), room);
        QCOMPARE(points(chart, 1), burner);
        QCOMPARE(points(chart, 2), tank);
        // Every point in view.
        QCOMPARE(chart->chart()->xAxis->range().lower, 0.0);
        QCOMPARE(chart->chart()->xAxis->range().upper, 3.0);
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
        holder.addData(21, 65, 48);
        holder.addData(22, 66, 49);
        if (shown) holder.show();
        QPointer<frmChart> first = holder.window();
        QVERIFY(first->close());
        QVERIFY(!holder.window());
        QVERIFY(!first->isVisible());
        runDeferredDeletes();
        QVERIFY(first.isNull());

        holder.addData(30, 80, 55);
        frmChart* second = holder.window();
        QVERIFY(second);
        QVERIFY(!second->isVisible());
        QCOMPARE(second->grid().rowCount(), 2u);
        QCOMPARE(points(second, 0), (QList<QPointF>{{0, 1}, {1, 30}}));
        QCOMPARE(points(second, 1), (QList<QPointF>{{0, 10}, {1, 80}}));
        QCOMPARE(points(second, 2), (QList<QPointF>{{0, 20}, {1, 55}}));
    }

    void closeAllDestroysTheWindowEvenWithoutAnEventLoop() {
        QPointer<frmChart> closedEarlier, open;
        {
            ChartWindowHolder holder;
            holder.addData(1, 2, 3);
            closedEarlier = holder.window();
            closedEarlier->close();
            holder.show();
            open = holder.window();
            QVERIFY(open != closedEarlier);
            holder.closeAll();
            QVERIFY(!holder.window());
            QVERIFY(closedEarlier.isNull());
            QVERIFY(open.isNull());
            holder.addData(4, 5, 6);
            open = holder.window();
        }
        QVERIFY(open.isNull());
    }

    void layoutAndLook() {
        frmChart chart;
        QCOMPARE(chart.size(), QSize(ui::twips(9885), ui::twips(7005)));
        auto* plot = chart.findChild<QCustomPlot*>(QStringLiteral("chart"));
        QVERIFY(plot);
        QCOMPARE(plot, chart.chart());
        QCOMPARE(plot->geometry(), ui::twipsRect(0, 0, 9855, 6975));

        QCOMPARE(plot->graphCount(), 3);
        QCOMPARE(plot->legend->itemCount(), 3);
        QVERIFY(plot->legend->visible());
        const QStringList names = {"Raum", "Brenner", "Speicher"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(plot->graph(i)->name(), names[i]);
            QVERIFY(plot->legend->hasItemWithPlottable(plot->graph(i)));
            QVERIFY(plot->graph(i)->adaptiveSampling());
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
        holder.addData(20, 60, 40);
        QTRY_COMPARE(plot->xAxis->range().upper, 1.0);

        // A pan, as a drag with the mouse makes it, leaves the view where the user put it.
        plot->xAxis->setRange(0.2, 0.8);
        holder.addData(21, 300, 41);
        QTest::qWait(300);
        QCOMPARE(plot->xAxis->range(), QCPRange(0.2, 0.8));

        holder.window()->showAllData();
        QCOMPARE(plot->xAxis->range(), QCPRange(0.0, 2.0));
        QVERIFY(plot->yAxis->range().contains(300));
        QVERIFY(plot->yAxis->range().contains(1));
    }

    void samplesAreDrawnTogetherAndOnlyWhileVisible() {
        ChartWindowHolder holder;
        holder.addData(1, 1, 1);
        QSignalSpy replots(holder.window()->chart(), &QCustomPlot::afterReplot);
        // QCustomPlot draws its empty frame once after it is made.
        QTest::qWait(100);
        replots.clear();
        for (int i = 0; i < 50; ++i) holder.addData(20, 60, 40);
        QTest::qWait(300);
        QCOMPARE(replots.count(), 0);

        holder.show();
        QTest::qWait(300);
        replots.clear();
        for (int i = 0; i < 50; ++i) holder.addData(21, 61, 41);
        QTRY_COMPARE(replots.count(), 1);
        QTest::qWait(300);
        QCOMPARE(replots.count(), 1);
        QCOMPARE(holder.window()->chart()->graph(0)->dataCount(), 102);
    }

    void saveImageWritesAReadablePng_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }

    void saveImageWritesAReadablePng() {
        QFETCH(bool, shown);
        ChartWindowHolder holder;
        for (int i = 0; i < 20; ++i) holder.addData(20 + i % 3, 60 + i, 45);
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
            for (int x = 0; x < image.width() && !red; ++x) red = image.pixelColor(x, y) == QColor(220, 0, 0);
        }
        QVERIFY(red);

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
        ui::setMessageHook([&](const std::string& text, MessageIcon, MessageButtons) {
            shown << QString::fromStdString(text);
            return MessageAnswer::Ok;
        });
        ChartWindowHolder holder;
        holder.addData(21, 65, 48);
        holder.show();
        QAction* save = nullptr;
        for (QAction* a : holder.window()->chart()->actions()) {
            if (a->text() == QStringLiteral("Als Bild speichern...")) save = a;
        }
        QVERIFY(save);
        QCOMPARE(save->shortcut(), QKeySequence(QKeySequence::Save));
        save->trigger();
        auto* dialog = holder.window()->findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("png"));

        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        emit dialog->fileSelected(path);
        ui::setMessageHook({});
        QCOMPARE(shown, messages);
        QCOMPARE(QImage(path).isNull(), !messages.isEmpty());
    }
};

QTEST_MAIN(TestChartWindow)
#include "test_chart_window.moc"
