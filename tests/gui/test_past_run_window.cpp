// Past runs in chart windows: logs on disk opened, joined and compared through the holder, refusals as boxes.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

#include "gui/monitor/frmChart.h"
#include "gui/toolkit/MessageBox.h"

using namespace vemro;

namespace {

constexpr char kHeader[] = "Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n";

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(content);
    return path;
}

// The time the hover shows for seconds since 1970.
QString shownTime(const QDateTime& time) { return time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

// Opens `files` and waits for the window of their run.
frmChart* openRun(ChartWindowHolder& holder, const QStringList& files) {
    const std::size_t before = holder.pastWindows().size();
    holder.openFiles(files);
    if (!QTest::qWaitFor([&] { return holder.pastWindows().size() > before; }, 10000)) return nullptr;
    return holder.pastWindows().back();
}

struct Box {
    std::string text;
    MessageIcon icon;
};

}  // namespace

class TestPastRunWindow : public QObject {
    Q_OBJECT

private slots:
    void init() {
        boxes_.clear();
        ui::setMessageHook([this](const std::string& text, MessageIcon icon, MessageButtons) {
            boxes_.push_back({text, icon});
            return MessageAnswer::Ok;
        });
    }
    void cleanup() { ui::setMessageHook({}); }

    // The window is titled with the file's name, says what was read and skipped, and the hover reads the
    // values as the rows have them, at times reckoned from the name at the interval ("≈").
    void aLogOpensInAWindowOfItsOwn() {
        QTemporaryDir dir;
        const QString log = write(dir, "TempLog_24.12.2026_18_5_2.csv",
                                  QByteArray(kHeader) + "20,5;60;45,0\r\nkaputt;1;2\r\n21;61,5;;\r\n22,5;62;46,1\r\n");
        ChartWindowHolder holder;
        holder.intervalSeconds = [] { return 5; };
        frmChart* chart = openRun(holder, {log});
        QVERIFY(chart);
        QVERIFY(boxes_.empty());
        QVERIFY(chart->isVisible());
        // The live chart is not loaded by it.
        QVERIFY(!holder.window());
        QCOMPARE(chart->windowTitle(), QStringLiteral("TempLog_24.12.2026_18_5_2.csv"));
        QCOMPARE(chart->view()->statusLabel()->text(),
                 QStringLiteral("8 Werte gelesen, 1 Zeile \u00fcbersprungen (die erste: Zeile 3)."));
        const QDateTime start(QDate(2026, 12, 24), QTime(18, 5, 2));
        QCOMPARE(chart->readingText(0),
                 QStringLiteral("Messung 0\n\u2248%1\nRaum: 20,5\nBrenner: 60\nSpeicher: 45,0").arg(shownTime(start)));
        QCOMPARE(chart->readingText(1), QStringLiteral("Messung 1\n\u2248%1\nRaum: 21\nBrenner: 61,5\nSpeicher: ")
                                            .arg(shownTime(start.addSecs(5))));
        // "Abstand der Messungen…": the rows count at another interval from then on.
        chart->setIntervalSeconds(60);
        QVERIFY(chart->readingText(2).contains(shownTime(start.addSecs(120))));
        // Tenths as the log has them, and the tank's gap as a break in its line.
        QCustomPlot* plot = chart->chart();
        QCOMPARE(plot->graph(0)->data()->at(0)->value, 20.5);
        QCOMPARE(plot->graph(1)->data()->at(1)->value, 61.5);
        QVERIFY(std::isnan(plot->graph(2)->data()->at(1)->value));
        holder.closeAll();
    }

    // Two files join into one run in the order of the times in their names, a break between them.
    void twoFilesJoinInTheOrderOfTheirNames() {
        QTemporaryDir dir;
        const QString later = write(dir, "TempLog_24.12.2026_20_0_0.csv", QByteArray(kHeader) + "30;70;50\r\n");
        const QString earlier =
            write(dir, "TempLog_24.12.2026_18_0_0.csv", QByteArray(kHeader) + "20;60;40\r\n21;61;41\r\n");
        ChartWindowHolder holder;
        holder.intervalSeconds = [] { return 2; };
        frmChart* chart = openRun(holder, {later, earlier});
        QVERIFY(chart);
        QCOMPARE(chart->windowTitle(), QStringLiteral("TempLog_24.12.2026_18_0_0.csv, TempLog_24.12.2026_20_0_0.csv"));
        QVERIFY(chart->readingText(2).contains(QStringLiteral("Raum: 30")));
        QVERIFY(chart->readingText(2).contains(shownTime(QDateTime(QDate(2026, 12, 24), QTime(20, 0)))));
        QStringList room;
        const auto data = chart->chart()->graph(0)->data();
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            room << (std::isnan(it->value) ? QStringLiteral("gap") : QString::number(it->value));
        }
        QCOMPARE(room, QStringList({"20", "21", "gap", "30"}));
        holder.closeAll();
    }

    // The chart's "Verlauf öffnen…" and the main window's show a file dialog in the log folder, filtered
    // to the logs (the chart's first: a file dialog goes on in the folder the one before it was left in).
    // The files picked there open as one run.
    void theFileDialogStartsInTheLogFolder() {
        QTemporaryDir dir;
        const QString log = write(dir, "TempLog_24.12.2026_18_0_0.csv", QByteArray(kHeader) + "20;60;40\r\n");
        ChartWindowHolder holder;
        holder.logFolder = [&dir] { return dir.path(); };
        holder.show();
        QAction* open = nullptr;
        for (QAction* a : holder.window()->chart()->actions()) {
            if (a->text() == QStringLiteral("Verlauf \u00f6ffnen\u2026")) open = a;
        }
        QVERIFY(open);
        open->trigger();
        auto* own = holder.window()->findChild<QFileDialog*>();
        QVERIFY(own);
        QCOMPARE(QDir(own->directory()), QDir(dir.path()));
        own->reject();
        QTRY_VERIFY(!holder.window()->findChild<QFileDialog*>());

        holder.chooseFiles();
        auto* dialog = holder.window()->findChild<QFileDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Verlauf \u00f6ffnen"));
        QCOMPARE(QDir(dialog->directory()), QDir(dir.path()));
        QCOMPARE(dialog->nameFilters(),
                 QStringList({"Temperaturaufzeichnungen (TempLog_*.csv)", "CSV-Dateien (*.csv)"}));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->selectFile(log);
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_COMPARE_WITH_TIMEOUT(holder.pastWindows().size(), std::size_t{1}, 10000);
        holder.closeAll();
    }

    // Files dropped on a chart window open as a run of their own.
    void filesDroppedOnAChartOpen() {
        QTemporaryDir dir;
        const QString log = write(dir, "TempLog_24.12.2026_18_0_0.csv", QByteArray(kHeader) + "20;60;40\r\n");
        ChartWindowHolder holder;
        holder.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(log)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(holder.window(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(holder.window(), &drop);
        QTRY_COMPARE_WITH_TIMEOUT(holder.pastWindows().size(), std::size_t{1}, 10000);
        QCOMPARE(holder.pastWindows()[0]->windowTitle(), QStringLiteral("TempLog_24.12.2026_18_0_0.csv"));
        holder.closeAll();
    }

    // A file that is no log opens no window: a box names it and the reason.
    void aRefusalIsABoxNamingTheFile() {
        QTemporaryDir dir;
        const QString empty = write(dir, "TempLog_1.1.2026_0_0_0.csv", QByteArray(kHeader));
        ChartWindowHolder holder;
        holder.openFiles({empty});
        QTRY_COMPARE_WITH_TIMEOUT(boxes_.size(), std::size_t{1}, 10000);
        const QString text = ui::messageDisplayText(boxes_[0].text);
        QVERIFY2(text.contains(QStringLiteral("TempLog_1.1.2026_0_0_0.csv")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("keine Zeile mit Messwerten")), qPrintable(text));
        QCOMPARE(boxes_[0].icon, MessageIcon::Warning);
        QVERIFY(holder.pastWindows().empty());
    }

    // "Vergleichen mit…" the live chart: its samples are drawn over the past run as they come.
    void aPastRunComparedWithTheLiveOneFollowsItsSamples() {
        QTemporaryDir dir;
        const QString log =
            write(dir, "TempLog_24.12.2026_18_0_0.csv", QByteArray(kHeader) + "20;60;40\r\n21;61;41\r\n");
        ChartWindowHolder holder;
        holder.intervalSeconds = [] { return 2; };
        frmChart* chart = openRun(holder, {log});
        QVERIFY(chart);
        emit chart->compareWithLive();
        QVERIFY(chart->view()->comparing());
        QCustomPlot* plot = chart->chart();
        QCOMPARE(plot->graphCount(), 6);
        QCOMPARE(plot->legend->itemCount(), 8);
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        holder.addData({25, 65, 45}, now);
        holder.addData({26, 66, 46}, now + 2);
        QTRY_VERIFY(plot->graph(3)->data()->size() >= 2);
        QCOMPARE((plot->graph(3)->data()->constEnd() - 1)->value, 26.0);
        holder.closeAll();
    }

private:
    std::vector<Box> boxes_;
};

QTEST_MAIN(TestPastRunWindow)
#include "test_past_run_window.moc"
