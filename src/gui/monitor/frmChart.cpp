// frmChart: the live and the past runs' chart windows over ChartView, and their holder in the main window.
#include "gui/monitor/frmChart.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <qcustomplot.h>

#include "gui/monitor/RunLoading.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

namespace {

// Live and past chart windows share one class: frmChart either owns a growing live run or shows a
// finished one, and passes menu choices, dropped files and its closing on as signals.
// ChartWindowHolder answers those signals. New samples enter through its addData, which creates
// the live window when needed, stores them there and wakes past windows that draw a comparison.
// Files are read by a RunLoading, whose result becomes a new window or a comparison. A closed
// window moves to released_ and is destroyed later, or at once when the holder closes everything.
constexpr int kClientWidth = 9885;
constexpr int kClientHeight = 7005;
// Window and chart differ by 30 units in each direction (9885 - 9855 and 7005 - 6975); fitView
// keeps that difference as the margin at any window size.
constexpr int kChartWidth = 9855;
constexpr int kChartHeight = 6975;

constexpr char kSaveFailedMessage[] = "Das Bild konnte nicht gespeichert werden.";

const SystemClock kSystemClock;

// grid() returns a reference, so a window without a live run needs an empty grid that outlives the
// call.
const ChartGrid kNoGrid;

// The local files among dropped URLs.
QStringList localFiles(const QMimeData* data) {
    // Missing data and data without URLs give an empty list, which both drag handlers take as
    // nothing to open. Web links are skipped, also when they are mixed with files.
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

// A run's name in a legend: its first file's name, and how many more there are.
QString runNameOf(const QStringList& files) {
    // For a.csv, b.csv and c.csv this gives "a.csv (+2)"; a single file gives its bare name.
    if (files.isEmpty()) return {};
    const QString first = QFileInfo(files.front()).fileName();
    return files.size() == 1 ? first : QStringLiteral("%1 (+%2)").arg(first).arg(files.size() - 1);
}

QStringList fileNames(const LogRun& run) {
    QStringList names;
    for (const LogPart& part : run.parts()) names << QString::fromStdU16String(part.file.filename().u16string());
    return names;
}

}  // namespace

// run_ shares the object in live_, so samples added through live_ are what the view draws. past_
// stays empty, which the methods for past runs test.
frmChart::frmChart(QWidget* parent, const Clock* clock)
    : QWidget(parent, Qt::Window),
      live_(std::make_shared<LiveChartData>((clock ? *clock : kSystemClock).seconds())),
      run_(live_),
      runName_(QStringLiteral("Temperaturverlauf")) {
    setUp(runName_);
}

frmChart::frmChart(std::shared_ptr<PastRunChart> run, QWidget* parent)
    : QWidget(parent, Qt::Window), past_(run), run_(run), runName_(runNameOf(fileNames(run->run()))) {
    setUp(fileNames(run->run()).join(QStringLiteral(", ")));
    view_->setStatus(ui::fromCp1252(run->summary()));
}

// The view has to exist before the window is sized, because its read-out height is part of the
// size, and before addActions, which puts entries into the plot's menu.
void frmChart::setUp(const QString& title) {
    setWindowTitle(title);
    setAcceptDrops(true);
    view_ = new ChartView(run_, this);
    // The read-out below the plot adds to the designed size, so that the plot keeps it.
    resize(ui::twips(kClientWidth), ui::twips(kClientHeight) + view_->readOutHeight());
    // Qt holds back the resize event of a hidden window until it is shown, so the view is placed
    // here directly.
    fitView();
    addActions();
}

void frmChart::addActions() {
    auto* open = new QAction(QStringLiteral("Verlauf \u00f6ffnen\u2026"), this);
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] {
        // The folder is asked for at each use, so a changed setting counts from the next dialog
        // on.
        chooseLogFiles(this, QStringLiteral("Verlauf \u00f6ffnen"), logFolder ? logFolder() : QString(),
                       [this](const QStringList& f) { emit openFiles(f); });
    });
    // "Vergleichen mit…" draws a past run, or the live one in a past run's window, over the shown run.
    auto* compareMenu = new QMenu(this);
    auto* compare = new QAction(QStringLiteral("Vergleichen mit\u2026"), this);
    compare->setMenu(compareMenu);
    auto* withFile = compareMenu->addAction(QStringLiteral("Verlauf aus Datei\u2026"));
    connect(withFile, &QAction::triggered, this, [this] {
        chooseLogFiles(this, QStringLiteral("Vergleichen mit"), logFolder ? logFolder() : QString(),
                       [this](const QStringList& f) { emit compareWithFiles(f); });
    });
    // The live window leaves this entry out, as it would compare the run with itself.
    if (!live_) {
        connect(compareMenu->addAction(QStringLiteral("Laufendem Temperaturverlauf")), &QAction::triggered, this,
                &frmChart::compareWithLive);
    }
    connect(compareMenu->addAction(QStringLiteral("Keinem (Vergleich beenden)")), &QAction::triggered, this,
            [this] { view_->setComparison(nullptr, {}, {}); });
    auto* save = new QAction(QStringLiteral("Als Bild speichern..."), this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &frmChart::chooseImageFile);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    QList<QAction*> own = {open, compare};
    // Times reckoned from a start and an interval: the interval is the setting's unless the user knows
    // better (the log may come from another machine or an older setting).
    if (past_ && past_->anyApproximateTime()) {
        auto* interval = new QAction(QStringLiteral("Abstand der Messungen\u2026"), this);
        connect(interval, &QAction::triggered, this, &frmChart::chooseInterval);
        own << interval;
    }
    // When the plot has no actions yet, value(0) is null and insertActions appends the entries.
    own << separator << save;
    // The window's own entries stand before the plot's.
    chart()->insertActions(chart()->actions().value(0), own);
}

// The view shares this run but does not notice a new interval by itself; timesChanged makes the
// axis, the alignment and the measurement follow.
void frmChart::setIntervalSeconds(int seconds) {
    if (!past_) return;
    past_->setIntervalSeconds(seconds);
    view_->timesChanged();
}

// Without a nested event loop, as the file dialogs.
void frmChart::chooseInterval() {
    // past_ is used unchecked: the menu entry leading here is added only when a past run is
    // present.
    auto* dialog = new QInputDialog(this);
    dialog->setWindowTitle(QStringLiteral("Abstand der Messungen"));
    dialog->setLabelText(QStringLiteral("Sekunden zwischen zwei Zeilen ohne \u201eZeit\u201c:"));
    dialog->setInputMode(QInputDialog::IntInput);
    // A log may come from another program's setting: any whole number of seconds up to an hour.
    dialog->setIntRange(1, 3600);
    // Set after the range, because the input field clamps a value to the range it has at that
    // moment.
    dialog->setIntValue(past_->intervalSeconds());
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QInputDialog::intValueSelected, this, &frmChart::setIntervalSeconds);
    dialog->open();
}

const ChartGrid& frmChart::grid() const { return live_ ? live_->grid() : kNoGrid; }

// Store first, then notify: the view reads the samples from the same run object. A past run's
// window ignores the call.
void frmChart::AddData(const ChartRow& values, std::int64_t time) {
    if (!live_) return;
    live_->addData(values, time);
    view_->dataChanged();
}

std::size_t frmChart::dataBytes() const {
    if (live_) return live_->dataBytes();
    // Without live_ the window came from the other constructor, which sets run_ to a PastRunChart,
    // so the cast holds.
    return static_cast<const PastRunChart&>(*run_).run().memoryBytes();
}

// The file dialog runs without a nested event loop, so that no handler of this window is left waiting
// on the stack while samples arrive or the program ends.
void frmChart::chooseImageFile() {
    auto* dialog =
        new QFileDialog(this, QStringLiteral("Als Bild speichern"), QString(), QStringLiteral("PNG-Bild (*.png)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets one: "verlauf" is saved as "verlauf.png".
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (saveImage(path)) return;
        // The box runs an event loop, in which the program may end and let the window go.
        ui::SafeDestruction::HandlerScope scope(destruction_);
        ui::showMessage(this, kSaveFailedMessage, MessageIcon::Warning);
    });
    dialog->open();
}

// Returns at once; `chosen` runs later with all picked files in one list, and not at all on
// cancel. `parent` owns the dialog and is the connection's context, so it must not be null and
// `chosen` cannot run after it is destroyed.
void chooseLogFiles(QWidget* parent, const QString& title, const QString& folder,
                    std::function<void(const QStringList&)> chosen) {
    auto* dialog = new QFileDialog(parent, title, folder,
                                   QStringLiteral("Temperaturaufzeichnungen (TempLog_*.csv);;CSV-Dateien (*.csv)"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::filesSelected, parent, std::move(chosen));
    dialog->open();
}

void frmChart::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

void frmChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The view does not draw while it cannot be seen, so samples that came meanwhile are drawn
    // now.
    view_->replotNow();
}

void frmChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt counts a minimized window as visible, so both tests are needed to redraw only on a
    // restore.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized()) view_->replotNow();
}

// The chart follows the window's size, keeping the narrow margin it has at the designed size: users
// enlarge a chart window to see more.
void frmChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitView();
}

void frmChart::fitView() {
    // The margin falls to the right and below, as the view starts at the top left corner. Each
    // size is converted before subtracting, so rounding matches the size set in setUp.
    const QSize margin(ui::twips(kClientWidth) - ui::twips(kChartWidth),
                       ui::twips(kClientHeight) - ui::twips(kChartHeight));
    view_->setGeometry(QRect(QPoint(0, 0), size() - margin));
}

void frmChart::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted here.
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmChart::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    emit openFiles(files);
}

ChartWindowHolder::ChartWindowHolder() = default;

// Reading threads and window signals call back into the holder, so they are ended before its
// members go.
ChartWindowHolder::~ChartWindowHolder() { closeAll(); }

void ChartWindowHolder::addData(const ChartRow& values, std::int64_t time) {
    // load() creates the live window unshown if there is none, so samples are recorded before
    // anyone opens the chart.
    load()->AddData(values, time);
    // Past runs compared with the live one draw its new samples too.
    for (frmChart* chart : pastWindows()) {
        // comparing() does not tell with which run, so a window comparing two past runs is
        // notified as well.
        if (chart->view()->comparing()) chart->view()->dataChanged();
    }
}

void ChartWindowHolder::show() {
    frmChart* chart = load();
    // Clears only the minimized flag, so a maximized window comes back maximized.
    chart->setWindowState(chart->windowState() & ~Qt::WindowMinimized);
    chart->show();
    chart->raise();
    chart->activateWindow();
}

void ChartWindowHolder::chooseFiles() {
    // Also makes sure that window_ exists, which the dialog needs as its parent.
    show();
    chooseLogFiles(window_, QStringLiteral("Verlauf \u00f6ffnen"), logFolder ? logFolder() : QString(),
                   [this](const QStringList& files) { openFiles(files); });
}

void ChartWindowHolder::openFiles(const QStringList& files) {
    if (files.isEmpty()) return;
    // A hidden live window is no place for the progress and message boxes; they then stand without
    // a parent.
    QWidget* over = window_ && window_->isVisible() ? window_.data() : nullptr;
    read(files, over, [this](std::shared_ptr<PastRunChart> run) {
        auto* chart = new frmChart(run);
        watch(chart);
        past_.emplace_back(chart);
        chart->show();
        chart->raise();
        chart->activateWindow();
    });
}

void ChartWindowHolder::read(const QStringList& files, QWidget* over,
                             std::function<void(std::shared_ptr<PastRunChart>)> done) {
    const int interval = intervalSeconds ? intervalSeconds() : 1;
    // Finished readings are removed here, not in their own callback, where the RunLoading is still
    // at work on the stack; done() stays false until that callback has returned.
    std::erase_if(loadings_, [](const auto& l) { return l->done(); });
    // The window may be closed while the files are read; the QPointer then turns null and the
    // message box has no parent.
    auto* loading = new RunLoading(
        files, interval, over, [over = QPointer<QWidget>(over), done = std::move(done)](RunLoading::Loaded& loaded) {
            const LogReadResult& result = loaded.result;
            if (result.status == LogReadStatus::Cancelled) return;
            if (result.status == LogReadStatus::Refused) {
                const QString file =
                    QDir::toNativeSeparators(QString::fromStdU16String(result.refusedFile.u16string()));
                ui::showMessage(over, result.message(ui::toCp1252(file)), MessageIcon::Warning);
                return;
            }
            // The chart is filled only for a reading that ended Ok, so the other outcomes have to
            // return before this.
            done(loaded.chart);
        });
    // The result arrives as a queued call on this thread, so it cannot come before the loading is
    // stored.
    loadings_.emplace_back(loading);
}

void ChartWindowHolder::compare(frmChart* chart, std::shared_ptr<const ChartSource> other, const QString& otherName) {
    chart->view()->setComparison(std::move(other), chart->runName(), otherName);
}

// Returns a copy, so callers may close windows while looping: each close runs release, which
// erases from past_.
std::vector<frmChart*> ChartWindowHolder::pastWindows() const {
    std::vector<frmChart*> windows;
    for (const QPointer<frmChart>& chart : past_) {
        if (chart) windows.push_back(chart);
    }
    return windows;
}

void ChartWindowHolder::closeAll() {
    // stop() waits for the thread, so no result can open a new window during the closing below. A
    // loading whose message box is still open stays in the list, as its callback has not returned.
    for (const auto& loading : loadings_) loading->stop();
    std::erase_if(loadings_, [](const auto& l) { return l->done(); });
    if (window_) window_->close();
    for (frmChart* chart : pastWindows()) chart->close();
    // Comes last, because closing the windows is what puts them into released_.
    destroyReleased();
}

frmChart* ChartWindowHolder::load() {
    if (!window_) {
        auto* chart = new frmChart();
        watch(chart);
        window_ = chart;
    }
    return window_;
}

void ChartWindowHolder::watch(frmChart* chart) {
    // Asks the holder's own callback at each call, so it may be set or changed after the window
    // was made.
    chart->logFolder = [this] { return logFolder ? logFolder() : QString(); };
    QObject::connect(chart, &frmChart::closed, chart, [this, chart] { release(chart); });
    QObject::connect(chart, &frmChart::openFiles, chart, [this](const QStringList& files) { openFiles(files); });
    QObject::connect(chart, &frmChart::compareWithFiles, chart, [this, chart](const QStringList& files) {
        // The reading can outlast the window it was started from; the result is then dropped.
        read(files, chart, [this, chart = QPointer<frmChart>(chart), files](std::shared_ptr<PastRunChart> run) {
            if (chart) compare(chart, run, runNameOf(files));
        });
    });
    QObject::connect(chart, &frmChart::compareWithLive, chart, [this, chart] {
        // May create an empty, unshown live window, whose samples then appear in the comparison as
        // they arrive.
        frmChart* live = load();
        compare(chart, live->run(), live->runName());
    });
}

// Runs inside the window's close handler, so the window is destroyed later, not here.
void ChartWindowHolder::release(frmChart* window) {
    // From here on load() makes a new window, so after the live window is closed the next sample
    // starts a new run.
    if (window_ == window) window_ = nullptr;
    std::erase_if(past_, [window](const QPointer<frmChart>& p) { return p.isNull() || p == window; });
    std::erase_if(released_, [](const QPointer<frmChart>& p) { return p.isNull(); });
    // Remembered until it is really gone, so that closeAll can destroy it without waiting for the
    // event loop.
    released_.emplace_back(window);
    window->destruction().destroyLater();
}

void ChartWindowHolder::destroyReleased() {
    for (const QPointer<frmChart>& window : released_) {
        // Null when the delayed destruction has already taken place.
        if (window) window->destruction().destroyNow();
    }
    released_.clear();
}

}  // namespace vemro
