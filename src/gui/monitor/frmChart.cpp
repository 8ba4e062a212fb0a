// frmChart: the temperature history window over QCustomPlot, and its holder in the main window.
#include "gui/monitor/frmChart.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QKeySequence>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

namespace {

constexpr int kClientWidth = 9885;
constexpr int kClientHeight = 7005;
constexpr int kChartWidth = 9855;
constexpr int kChartHeight = 6975;

// New samples are drawn together at most this often, and only while the window can be seen.
constexpr int kReplotDelayMs = 100;

// Pen widths of the lines: wide ones read better, but Qt strokes them in time that grows fast with the
// number of points, so they are kept for views of at most two samples per pixel of the plot's width;
// denser views are a band of lines at any width, drawn without antialiasing: their lines are the
// vertical ones of each pixel column, which antialiasing would only make three times slower.
constexpr int kWidePen = 2;
constexpr int kThinPen = 1;
constexpr double kWidePenSamplesPerPixel = 2.0;

// Up to this many samples per pixel the graphs get the samples themselves; a denser view gets, per pixel
// column, the first, lowest, highest and last value, which is no more points and draws the same lines.
constexpr double kRawSamplesPerPixel = 4.0;

constexpr char kSaveFailedMessage[] = "Das Bild konnte nicht gespeichert werden.";

const QString kHoverTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

// The rows of Load's initial data, which stand before the first sample. Nothing measured them, so the
// hover names them "Startwerte", without a time.
constexpr std::size_t kStartingRows = kInitialChartData.size() / ChartGrid::kColumnCount;

QString seriesName(std::size_t index) {
    const std::string_view name = kMonitoredSeries[index].chartName;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QColor seriesColour(std::size_t index) {
    const Rgb& c = kMonitoredSeries[index].colour;
    return QColor(c.red, c.green, c.blue);
}

const SystemClock kSystemClock;

// The samples whose keys lie in [lower, upper], as indices first..last; empty when last < first.
struct SampleSpan {
    std::size_t first;
    std::size_t last;
    bool empty() const { return last < first; }
    std::size_t count() const { return empty() ? 0 : last - first + 1; }
};

SampleSpan samplesIn(const QCPRange& range, std::size_t samples) {
    if (samples == 0 || range.upper < 0) return {1, 0};
    const double last = static_cast<double>(samples - 1);
    const double lower = std::clamp(std::ceil(range.lower), 0.0, last + 1);
    const double upper = std::min(std::floor(range.upper), last);
    if (upper < lower) return {1, 0};
    return {static_cast<std::size_t>(lower), static_cast<std::size_t>(upper)};
}

// Ticks of the x axis at the samples taken first at or after round clock times of the local time: whole
// seconds, minutes or hours, midnights, Mondays, or the first days of months (of quarters, half years,
// years), labelled with the time of their sample. A pause in polling puts the ticks of the time it lasted
// onto the first sample after it, which is labelled once; of two ticks that would crowd each other (the
// last round time before a pause and the first after it), the later one is kept.
class ClockTicker : public QCPAxisTicker {
public:
    explicit ClockTicker(const SampleTimes& times) : times_(times) {}

protected:
    double getTickStep(const QCPRange& range) override {
        span_ = samplesIn(range, times_.size());
        if (span_.empty()) return 1.0;
        const std::int64_t seconds = times_.at(span_.last) - times_.at(span_.first);
        static constexpr std::array<std::int64_t, 21> kSteps = {1,     2,     5,     10,    15,     30,    60,
                                                                120,   300,   600,   900,   1800,   3600,  7200,
                                                                10800, 21600, 43200, 86400, 172800, kWeek, 2 * kWeek};
        static constexpr std::array<int, 5> kMonthSteps = {1, 2, 3, 6, 12};
        constexpr std::int64_t kMonth = 2'629'746;  // a twelfth of the mean Gregorian year
        const auto fits = [this, seconds](std::int64_t step) { return seconds / step < tickCount(); };
        const auto step = std::find_if(kSteps.begin(), kSteps.end(), fits);
        step_ = step == kSteps.end() ? 0 : *step;
        months_ = 0;
        if (step_ == 0) {
            const auto months =
                std::find_if(kMonthSteps.begin(), kMonthSteps.end(), [&](int m) { return fits(m * kMonth); });
            months_ = months == kMonthSteps.end() ? 12 * (1 + seconds / (12 * kMonth * tickCount())) : *months;
        }
        const QDate firstDay = QDateTime::fromSecsSinceEpoch(times_.at(span_.first)).date();
        const QDate lastDay = QDateTime::fromSecsSinceEpoch(times_.at(span_.last)).date();
        if (step_ != 0 && step_ < 60) {
            format_ = QStringLiteral("HH:mm:ss");
        } else if (step_ != 0 && step_ < 86400) {
            format_ = firstDay == lastDay ? QStringLiteral("HH:mm") : QStringLiteral("dd.MM.\nHH:mm");
        } else {
            format_ = QStringLiteral("dd.MM.yyyy");
        }
        return 1.0;
    }

    int getSubTickCount(double) override { return 0; }

    QVector<double> createTickVector(double, const QCPRange&) override {
        QVector<double> ticks;
        if (span_.empty()) return ticks;
        const double minGap = std::max(1.0, static_cast<double>(span_.count()) / (3.0 * tickCount()));
        for (const std::int64_t t : roundTimes(times_.at(span_.first), times_.at(span_.last))) {
            const std::size_t sample = times_.firstAtOrAfter(t);
            if (sample > span_.last) break;
            const double key = static_cast<double>(std::max(sample, span_.first));
            if (!ticks.isEmpty() && key - ticks.back() < minGap) ticks.pop_back();
            if (ticks.isEmpty() || ticks.back() != key) ticks.push_back(key);
        }
        return ticks;
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        if (times_.size() == 0 || tick < 0) return {};
        const auto sample = std::min(static_cast<std::size_t>(std::llround(tick)), times_.size() - 1);
        return QDateTime::fromSecsSinceEpoch(times_.at(sample)).toString(format_);
    }

private:
    static constexpr int kMaxTicks = 64;
    static constexpr std::int64_t kWeek = 7 * 86400;
    // 1970-01-05, the first Monday.
    static constexpr std::int64_t kFirstMonday = 4 * 86400;

    // The round times of the chosen step from `first` to `last`.
    std::vector<std::int64_t> roundTimes(std::int64_t first, std::int64_t last) const {
        std::vector<std::int64_t> times;
        if (months_ > 0) {
            const QDate day = QDateTime::fromSecsSinceEpoch(first).date();
            const int month = (day.year() * 12 + day.month() - 1) / months_ * months_;
            QDate start(month / 12, month % 12 + 1, 1);
            for (int n = 0; n < kMaxTicks; ++n) {
                const std::int64_t t = QDateTime(start.addMonths(n * months_), QTime(0, 0)).toSecsSinceEpoch();
                if (t > last) break;
                if (t >= first) times.push_back(t);
            }
            return times;
        }
        // The step's multiples in local time, from local midnight of 1970-01-01 or, for weeks, of a Monday.
        const std::int64_t origin = step_ % kWeek == 0 ? kFirstMonday : 0;
        const std::int64_t offset = QDateTime::fromSecsSinceEpoch(first).offsetFromUtc() - origin;
        std::int64_t t = (first + offset) / step_ * step_ - offset;
        if (t < first) t += step_;
        for (int n = 0; t <= last && n < kMaxTicks; t += step_, ++n) times.push_back(t);
        return times;
    }

    const SampleTimes& times_;
    SampleSpan span_{1, 0};
    std::int64_t step_ = 1;
    std::int64_t months_ = 0;
    QString format_;
};

}  // namespace

frmChart::frmChart(QWidget* parent, const Clock* clock) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Temperaturverlauf"));
    resize(ui::twips(kClientWidth), ui::twips(kClientHeight));

    chart_ = new QCustomPlot(this);
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->setGeometry(ui::twipsRect(0, 0, kChartWidth, kChartHeight));
    setUpChart();
    addActions();

    loadChart(grid_);
    appendNewRows((clock ? *clock : kSystemClock).seconds());

    replotTimer_.setSingleShot(true);
    replotTimer_.setInterval(kReplotDelayMs);
    connect(&replotTimer_, &QTimer::timeout, this, [this] {
        if (drawn()) replotNow();
    });
}

void frmChart::setUpChart() {
    for (std::size_t i = 0; i < graphs_.size(); ++i) {
        QCPGraph* graph = chart_->addGraph();
        graph->setName(seriesName(i));
        graph->setPen(QPen(seriesColour(i), kThinPen));
        graph->setLineStyle(QCPGraph::lsLine);
        // The graphs only ever hold what their view needs (see feedGraphs); sampling it again would
        // only cost time.
        graph->setAdaptiveSampling(false);
        graphs_[i] = graph;
    }

    chart_->yAxis->setLabel(QStringLiteral("Temperatur"));
    // Measurements and temperatures are whole numbers: no ticks between them.
    for (QCPAxis* axis : {chart_->xAxis, chart_->yAxis}) {
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setTickStep(1.0);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
        axis->setTicker(ticker);
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
            if (!fitting_) followData_ = false;
        });
    }
    // Measurement numbers in full, also past a million.
    chart_->xAxis->setNumberFormat(QStringLiteral("f"));
    chart_->xAxis->setNumberPrecision(0);
    sampleTicker_ = chart_->xAxis->ticker();
    clockTicker_ = QSharedPointer<ClockTicker>::create(times_);
    setClockAxis(false);

    // The legend sits centred in a row of its own above the plot, so that it never hides the newest
    // data: empty cells on either side take up the width the legend does not need.
    chart_->legend->setVisible(true);
    chart_->legend->setBorderPen(Qt::NoPen);
    chart_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    auto* legendRow = new QCPLayoutGrid;
    chart_->plotLayout()->insertRow(0);
    chart_->plotLayout()->addElement(0, 0, legendRow);
    chart_->plotLayout()->setRowStretchFactor(0, 0.001);
    legendRow->addElement(0, 0, new QCPLayoutElement(chart_));
    legendRow->addElement(0, 1, chart_->legend);
    legendRow->addElement(0, 2, new QCPLayoutElement(chart_));
    legendRow->setColumnStretchFactors({1.0, 0.001, 1.0});

    chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // QCustomPlot replots by itself while the user drags or zooms; the pens are chosen before each, and
    // the graphs are given their view once its size in pixels is known, on screen and in saved images.
    connect(chart_, &QCustomPlot::beforeReplot, this, &frmChart::choosePenWidth);
    connect(chart_, &QCustomPlot::afterLayout, this, &frmChart::feedGraphs);
    connect(chart_, &QCustomPlot::mouseDoubleClick, this, [this] { showAllData(); });
    chart_->setMouseTracking(true);
    connect(chart_, &QCustomPlot::mouseMove, this, &frmChart::showReading);
}

void frmChart::addActions() {
    auto* save = new QAction(QStringLiteral("Als Bild speichern..."), this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &frmChart::chooseImageFile);
    auto* all = new QAction(QStringLiteral("Alle Daten zeigen"), this);
    connect(all, &QAction::triggered, this, &frmChart::showAllData);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    // The x axis counts measurements (the default: the same distance for every sample) or shows the
    // clock time at which they were taken.
    auto* axisGroup = new QActionGroup(this);
    auto* bySample = new QAction(QStringLiteral("Achse nach Messungen"), axisGroup);
    auto* byClock = new QAction(QStringLiteral("Achse nach Uhrzeit"), axisGroup);
    bySample->setCheckable(true);
    byClock->setCheckable(true);
    bySample->setChecked(true);
    connect(byClock, &QAction::toggled, this, &frmChart::setClockAxis);
    chart_->addActions({save, all, separator, bySample, byClock});
    chart_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void frmChart::setClockAxis(bool on) {
    chart_->xAxis->setTicker(on ? clockTicker_ : sampleTicker_);
    chart_->xAxis->setLabel(on ? QStringLiteral("Uhrzeit") : QStringLiteral("Messung"));
    if (drawn()) chart_->replot();
}

void frmChart::AddData(const ChartRow& values, std::int64_t time) {
    vemro::AddData(grid_, values);
    appendNewRows(time);
    if (drawn()) scheduleReplot();
}

// Takes the rows written since the last call into the pyramid, stamped with `time`.
void frmChart::appendNewRows(std::int64_t time) {
    const std::size_t before = pyramid_.size();
    pyramid_.update();
    const std::size_t rows = pyramid_.size();
    if (before == 0 && rows > 0) lowest_ = highest_ = grid_.series(1)[0];
    for (std::size_t row = before; row < rows; ++row) {
        times_.append(time);
        for (int column = 1; column <= ChartGrid::kColumnCount; ++column) {
            const std::int16_t value = grid_.series(column)[row];
            lowest_ = std::min(lowest_, value);
            highest_ = std::max(highest_, value);
        }
    }
}

std::size_t frmChart::dataBytes() const {
    return grid_.rowCount() * ChartGrid::kColumnCount * sizeof(std::int16_t) + times_.memoryBytes() +
           pyramid_.memoryBytes();
}

// Gives each graph the points of the current view: the samples themselves when there are few enough,
// otherwise per pixel column the first value, the lowest, the highest and the last (so that no spike is
// lost); and the sample beyond each edge, so that the lines run on to the edges.
void frmChart::feedGraphs() {
    const QCPRange view = chart_->xAxis->range();
    const FedView now{view.lower, view.upper, std::max(1, chart_->axisRect()->width()), pyramid_.size()};
    if (fed_ == now) return;
    fed_ = now;
    const SampleSpan span = samplesIn(view, now.samples);
    const bool raw = static_cast<double>(span.count()) <= kRawSamplesPerPixel * now.pixels;
    for (int column = 1; column <= ChartGrid::kColumnCount; ++column) {
        const auto values = grid_.series(column);
        QVector<QCPGraphData> points;
        const auto add = [&points](double key, std::int16_t value) { points.push_back(QCPGraphData(key, value)); };
        const auto addSample = [&](std::size_t sample) { add(static_cast<double>(sample), values[sample]); };
        if (span.empty()) {
            // A view between two samples, or beside all of them, still draws the line there.
            const double right = std::clamp(std::floor(view.upper) + 1, 0.0, static_cast<double>(now.samples));
            const auto next = static_cast<std::size_t>(right);
            if (next > 0) addSample(next - 1);
            if (next < now.samples) addSample(next);
        } else {
            if (span.first > 0) addSample(span.first - 1);
            if (raw) {
                for (std::size_t i = span.first; i <= span.last; ++i) addSample(i);
            } else {
                for (const ColumnSummary& c : pyramid_.columns(column, view.lower, view.upper, now.pixels)) {
                    const double middle = (static_cast<double>(c.firstSample) + static_cast<double>(c.lastSample)) / 2;
                    add(static_cast<double>(c.firstSample), c.first);
                    add(middle, c.extremes.min);
                    add(middle, c.extremes.max);
                    add(static_cast<double>(c.lastSample), c.last);
                }
            }
            if (span.last + 1 < now.samples) addSample(span.last + 1);
        }
        graphs_[column - 1]->data()->set(points, true);
    }
}

QString frmChart::readingText(std::size_t sample) const {
    if (sample >= pyramid_.size()) return {};
    QString text = sample < kStartingRows
                       ? QStringLiteral("Startwerte")
                       : QStringLiteral("Messung %1\n%2")
                             .arg(sample)
                             .arg(QDateTime::fromSecsSinceEpoch(times_.at(sample)).toString(kHoverTimeFormat));
    for (int column = 1; column <= ChartGrid::kColumnCount; ++column) {
        text += QStringLiteral("\n%1: %2")
                    .arg(seriesName(static_cast<std::size_t>(column - 1)))
                    .arg(grid_.series(column)[sample]);
    }
    return text;
}

// Over the plot, the sample nearest the pointer is read out as a tooltip; elsewhere, and while a button
// is held to pan the view, nothing is shown.
void frmChart::showReading(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!chart_->axisRect()->rect().contains(at.toPoint()) || event->buttons() != Qt::NoButton ||
        pyramid_.size() == 0) {
        QToolTip::hideText();
        return;
    }
    const double key = std::round(chart_->xAxis->pixelToCoord(at.x()));
    const double last = static_cast<double>(pyramid_.size() - 1);
    const auto sample = static_cast<std::size_t>(std::clamp(key, 0.0, last));
    QToolTip::showText(event->globalPosition().toPoint(), readingText(sample), chart_);
}

bool frmChart::drawn() const { return isVisible() && !isMinimized(); }

void frmChart::scheduleReplot() {
    if (!replotTimer_.isActive()) replotTimer_.start();
}

void frmChart::replotNow() {
    replotTimer_.stop();
    if (followData_) fitRanges();
    chart_->replot();
}

// Both axes span all data, with a little room above and below the lines.
void frmChart::fitRanges() {
    fitting_ = true;
    const std::size_t samples = pyramid_.size();
    const double lastKey = samples > 1 ? static_cast<double>(samples - 1) : 1.0;
    chart_->xAxis->setRange(0.0, lastKey);
    const double margin = std::max(1.0, (highest_ - lowest_) * 0.05);
    chart_->yAxis->setRange(lowest_ - margin, highest_ + margin);
    fitting_ = false;
}

void frmChart::choosePenWidth() {
    const QCPRange view = chart_->xAxis->range();
    const std::size_t samples = pyramid_.size();
    const double last = samples > 0 ? static_cast<double>(samples - 1) : 0.0;
    const double shown = std::min(view.upper, last) - std::max(view.lower, 0.0) + 1.0;
    const bool wide = shown <= kWidePenSamplesPerPixel * chart_->axisRect()->width();
    // Segment by segment is quicker for wide pens, slower for thin ones.
    chart_->setPlottingHint(QCP::phFastPolylines, wide);
    for (QCPGraph* graph : graphs_) {
        QPen pen = graph->pen();
        pen.setWidth(wide ? kWidePen : kThinPen);
        graph->setPen(pen);
        graph->setAntialiased(wide);
    }
}

void frmChart::showAllData() {
    followData_ = true;
    replotNow();
}

bool frmChart::saveImage(const QString& path) {
    if (followData_) fitRanges();
    choosePenWidth();
    return chart_->savePng(path, chart_->width(), chart_->height());
}

// The file dialog runs without a nested event loop, so that no handler of this window is left waiting
// on the stack while samples arrive or the program ends.
void frmChart::chooseImageFile() {
    auto* dialog =
        new QFileDialog(this, QStringLiteral("Als Bild speichern"), QString(), QStringLiteral("PNG-Bild (*.png)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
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

void frmChart::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

void frmChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    replotNow();
}

void frmChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && drawn()) replotNow();
}

// The chart follows the window's size, keeping the narrow margin it has at the designed size: users
// enlarge a chart window to see more.
void frmChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize margin(ui::twips(kClientWidth) - ui::twips(kChartWidth),
                       ui::twips(kClientHeight) - ui::twips(kChartHeight));
    chart_->setGeometry(QRect(QPoint(0, 0), size() - margin));
}

ChartWindowHolder::~ChartWindowHolder() { closeAll(); }

void ChartWindowHolder::addData(const ChartRow& values, std::int64_t time) { load()->AddData(values, time); }

void ChartWindowHolder::show() {
    frmChart* chart = load();
    chart->setWindowState(chart->windowState() & ~Qt::WindowMinimized);
    chart->show();
    chart->raise();
    chart->activateWindow();
}

void ChartWindowHolder::closeAll() {
    if (window_) window_->close();
    destroyReleased();
}

frmChart* ChartWindowHolder::load() {
    if (!window_) {
        auto* chart = new frmChart();
        QObject::connect(chart, &frmChart::closed, chart, [this, chart] { release(chart); });
        window_ = chart;
    }
    return window_;
}

// Runs inside the window's close handler, so the window is destroyed later, not here.
void ChartWindowHolder::release(frmChart* window) {
    if (window_ == window) window_ = nullptr;
    std::erase_if(released_, [](const QPointer<frmChart>& p) { return p.isNull(); });
    released_.emplace_back(window);
    window->destruction().destroyLater();
}

void ChartWindowHolder::destroyReleased() {
    for (const QPointer<frmChart>& window : released_) {
        if (window) window->destruction().destroyNow();
    }
    released_.clear();
}

}  // namespace vemro
