// ChartView: one run's plot over QCustomPlot, a compared run, the measuring cursors and the read-out below.
#include "gui/monitor/ChartView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QKeySequence>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <qcustomplot.h>

#include "core/monitor/Measurement.h"
#include "core/monitor/RunAlignment.h"
#include "gui/toolkit/Cp1252.h"

namespace vemro {

namespace {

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

const QString kHoverTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
const QString kApproximately = QStringLiteral("\u2248");
const QString kNoFigure = QStringLiteral("\u2013");

QString seriesName(std::size_t index) {
    const std::string_view name = kMonitoredSeries[index].chartName;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QColor seriesColour(std::size_t index) {
    const Rgb& c = kMonitoredSeries[index].colour;
    return QColor(c.red, c.green, c.blue);
}

// A figure with a decimal comma and `decimals` places; a dash where there is none.
QString figure(std::optional<double> value, int decimals) {
    if (!value) return kNoFigure;
    const double rounded = std::round(*value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A duration as hours, minutes and seconds, with the days before it when it has any.
QString duration(std::int64_t seconds) {
    const std::int64_t s = std::abs(seconds);
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg((s / 3600) % 24, 2, 10, QLatin1Char('0'))
                              .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(s % 60, 2, 10, QLatin1Char('0'));
    return s >= 86400 ? QStringLiteral("%1 d %2").arg(s / 86400).arg(clock) : clock;
}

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

// The points that draw `series` of `run` over the keys `view`, at `pixels` columns: the samples
// themselves when there are few enough, otherwise per pixel column the first value, the lowest, the
// highest and the last (so that no spike is lost); and the sample beyond each edge, so that the lines
// run on to the edges. A gap is a NaN point, where the line breaks. `key` maps the run's keys to the
// plot's.
QVector<QCPGraphData> pointsOf(const ChartSource& run, std::size_t series, const QCPRange& view, int pixels,
                               const std::function<double(double)>& key) {
    const std::size_t samples = run.size();
    const SampleSpan span = samplesIn(view, samples);
    const bool raw = static_cast<double>(span.count()) <= kRawSamplesPerPixel * pixels;
    QVector<QCPGraphData> points;
    const auto add = [&](double k, double value) { points.push_back(QCPGraphData(key(k), value)); };
    const auto addSample = [&](std::size_t sample) {
        if (run.startsPart(sample)) add(static_cast<double>(sample) - 0.5, std::nan(""));
        add(static_cast<double>(sample), run.value(series, sample).value_or(std::nan("")));
    };
    if (span.empty()) {
        // A view between two samples, or beside all of them, still draws the line there.
        const double right = std::clamp(std::floor(view.upper) + 1, 0.0, static_cast<double>(samples));
        const auto next = static_cast<std::size_t>(right);
        if (next > 0) addSample(next - 1);
        if (next < samples) addSample(next);
        return points;
    }
    if (span.first > 0) addSample(span.first - 1);
    if (raw) {
        for (std::size_t i = span.first; i <= span.last; ++i) addSample(i);
    } else {
        std::optional<std::size_t> before = span.first > 0 ? std::optional(span.first - 1) : std::nullopt;
        for (const CurveColumn& c : run.columns(series, view.lower, view.upper, pixels)) {
            // Samples left out between two columns are gaps.
            if (before && c.firstSample > *before + 1) add(static_cast<double>(c.firstSample) - 0.5, std::nan(""));
            before = c.lastSample;
            const double middle = (static_cast<double>(c.firstSample) + static_cast<double>(c.lastSample)) / 2;
            add(static_cast<double>(c.firstSample), c.first);
            add(middle, c.lowest);
            add(middle, c.highest);
            add(static_cast<double>(c.lastSample), c.last);
            if (c.gap) add(static_cast<double>(c.lastSample) + 0.5, std::nan(""));
        }
    }
    if (span.last + 1 < samples) addSample(span.last + 1);
    return points;
}

// Ticks of the x axis at the samples taken first at or after round clock times of the local time: whole
// seconds, minutes or hours, midnights, Mondays, or the first days of months (of quarters, half years,
// years), labelled with the time of their sample ("≈" before it when the run's times are reckoned). A
// pause in polling puts the ticks of the time it lasted onto the first sample after it, which is
// labelled once; of two ticks that would crowd each other (the last round time before a pause and the
// first after it), the later one is kept.
class ClockTicker : public QCPAxisTicker {
public:
    explicit ClockTicker(std::shared_ptr<const ChartSource> run) : run_(std::move(run)) {}

protected:
    double getTickStep(const QCPRange& range) override {
        span_ = samplesIn(range, run_->size());
        if (span_.empty()) return 1.0;
        const std::int64_t seconds = run_->time(span_.last) - run_->time(span_.first);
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
        const QDate firstDay = QDateTime::fromSecsSinceEpoch(run_->time(span_.first)).date();
        const QDate lastDay = QDateTime::fromSecsSinceEpoch(run_->time(span_.last)).date();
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
        for (const std::int64_t t : roundTimes(run_->time(span_.first), run_->time(span_.last))) {
            const std::size_t sample = run_->firstAtOrAfter(t);
            if (sample > span_.last) break;
            const double key = static_cast<double>(std::max(sample, span_.first));
            if (!ticks.isEmpty() && key - ticks.back() < minGap) ticks.pop_back();
            if (ticks.isEmpty() || ticks.back() != key) ticks.push_back(key);
        }
        return ticks;
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        if (run_->size() == 0 || tick < 0) return {};
        const auto sample = std::min(static_cast<std::size_t>(std::llround(tick)), run_->size() - 1);
        const QString label = QDateTime::fromSecsSinceEpoch(run_->time(sample)).toString(format_);
        return run_->approximateTime(sample) ? kApproximately + label : label;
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

    std::shared_ptr<const ChartSource> run_;
    SampleSpan span_{1, 0};
    std::int64_t step_ = 1;
    std::int64_t months_ = 0;
    QString format_;
};

// A run's name in the legend, at the head of the row of its curves.
class LegendText : public QCPAbstractLegendItem {
public:
    LegendText(QCPLegend* legend, const QString& text) : QCPAbstractLegendItem(legend), text_(text) {
        QFont bold = mFont;
        bold.setBold(true);
        setFont(bold);
    }

protected:
    void draw(QCPPainter* painter) override {
        painter->setFont(mFont);
        painter->setPen(QPen(mTextColor));
        painter->drawText(mRect, Qt::AlignLeft | Qt::AlignVCenter, text_);
    }
    QSize minimumOuterSizeHint() const override {
        const QSize text = QFontMetrics(mFont).size(0, text_);
        return text + QSize(mMargins.left() + mMargins.right(), mMargins.top() + mMargins.bottom());
    }

private:
    QString text_;
};

// The lines of a reading as one line each of its parts, for the read-out below the plot.
QString oneLine(const QString& reading) {
    QStringList blocks = reading.split(QStringLiteral("\n\n"));
    for (QString& block : blocks) block.replace(QLatin1Char('\n'), QStringLiteral(" \u00b7 "));
    return blocks.join(QLatin1Char('\n'));
}

}  // namespace

ChartView::ChartView(std::shared_ptr<const ChartSource> run, QWidget* parent) : QWidget(parent), run_(std::move(run)) {
    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("chart"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    reading_ = new QLabel(this);
    reading_->setObjectName(QStringLiteral("reading"));
    measurement_ = new QLabel(this);
    measurement_->setObjectName(QStringLiteral("measurement"));
    for (QLabel* label : {status_, reading_, measurement_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setContentsMargins(4, 0, 4, 0);
    }
    status_->setTextFormat(Qt::PlainText);
    reading_->setTextFormat(Qt::PlainText);
    measurement_->setTextFormat(Qt::RichText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(plot_, 1);
    layout->addWidget(status_);
    layout->addWidget(reading_);
    layout->addWidget(measurement_);
    setUpPlot();
    addActions();
    status_->hide();
    showMeasurement();

    replotTimer_.setSingleShot(true);
    replotTimer_.setInterval(kReplotDelayMs);
    connect(&replotTimer_, &QTimer::timeout, this, [this] {
        if (drawn()) replotNow();
    });
}

ChartView::~ChartView() = default;

void ChartView::setUpPlot() {
    for (std::size_t i = 0; i < graphs_.size(); ++i) {
        QCPGraph* graph = plot_->addGraph();
        graph->setName(seriesName(i));
        graph->setPen(QPen(seriesColour(i), kThinPen));
        graph->setLineStyle(QCPGraph::lsLine);
        // The graphs only ever hold what their view needs (see feedGraphs); sampling it again would
        // only cost time.
        graph->setAdaptiveSampling(false);
        graphs_[i] = graph;
    }

    plot_->yAxis->setLabel(QStringLiteral("Temperatur"));
    // Measurements are whole numbers, and so are the temperatures' ticks: no ticks between them.
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setTickStep(1.0);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
        axis->setTicker(ticker);
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
            if (!fitting_) followData_ = false;
        });
    }
    // Measurement numbers in full, also past a million.
    plot_->xAxis->setNumberFormat(QStringLiteral("f"));
    plot_->xAxis->setNumberPrecision(0);
    sampleTicker_ = plot_->xAxis->ticker();
    clockTicker_ = QSharedPointer<ClockTicker>::create(run_);
    setClockAxis(false);

    // The legend sits centred in a row of its own above the plot, so that it never hides the newest
    // data: empty cells on either side take up the width the legend does not need.
    plot_->legend->setVisible(true);
    plot_->legend->setBorderPen(Qt::NoPen);
    plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot_->legend->setWrap(static_cast<int>(kSeriesCount));
    auto* legendRow = new QCPLayoutGrid;
    plot_->plotLayout()->insertRow(0);
    plot_->plotLayout()->addElement(0, 0, legendRow);
    plot_->plotLayout()->setRowStretchFactor(0, 0.001);
    legendRow->addElement(0, 0, new QCPLayoutElement(plot_));
    legendRow->addElement(0, 1, plot_->legend);
    legendRow->addElement(0, 2, new QCPLayoutElement(plot_));
    legendRow->setColumnStretchFactors({1.0, 0.001, 1.0});

    for (std::size_t i = 0; i < cursorLines_.size(); ++i) {
        auto* line = new QCPItemStraightLine(plot_);
        line->setPen(QPen(Qt::black, 1, Qt::DotLine));
        line->setVisible(false);
        cursorLines_[i] = line;
        auto* label = new QCPItemText(plot_);
        label->setText(i == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setColor(Qt::black);
        label->setBrush(QBrush(Qt::white));
        label->setVisible(false);
        cursorLabels_[i] = label;
    }

    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // QCustomPlot replots by itself while the user drags or zooms; the pens are chosen before each, and
    // the graphs are given their view once its size in pixels is known, on screen and in saved images.
    connect(plot_, &QCustomPlot::beforeReplot, this, &ChartView::choosePenWidth);
    connect(plot_, &QCustomPlot::afterLayout, this, &ChartView::feedGraphs);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, &ChartView::doubleClicked);
    connect(plot_, &QCustomPlot::mousePress, this, &ChartView::pressed);
    connect(plot_, &QCustomPlot::mouseRelease, this, &ChartView::released);
    plot_->setMouseTracking(true);
    connect(plot_, &QCustomPlot::mouseMove, this, &ChartView::showReading);
}

void ChartView::addActions() {
    auto* all = new QAction(QStringLiteral("Alle Daten zeigen"), this);
    connect(all, &QAction::triggered, this, &ChartView::showAllData);
    auto* copy = new QAction(QStringLiteral("Ablesung kopieren"), this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(readOutText()); });
    auto* clear = new QAction(QStringLiteral("Messcursor l\u00f6schen"), this);
    clear->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(clear, &QAction::triggered, this, &ChartView::clearCursors);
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
    connect(byClock, &QAction::toggled, this, &ChartView::setClockAxis);
    // The plot's context menu; a window puts its own entries before these.
    plot_->addActions({all, copy, clear, separator, bySample, byClock});
    plot_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ChartView::setClockAxis(bool on) {
    plot_->xAxis->setTicker(on ? clockTicker_ : sampleTicker_);
    plot_->xAxis->setLabel(on ? QStringLiteral("Uhrzeit") : QStringLiteral("Messung"));
    if (drawn()) plot_->replot();
}

void ChartView::dataChanged() {
    if (drawn()) scheduleReplot();
}

// With a compared run the legend has a row per run: its name, then its curves.
void ChartView::timesChanged() {
    fed_.reset();
    showMeasurement();
    if (drawn()) replotNow();
}

void ChartView::setComparison(std::shared_ptr<const ChartSource> other, const QString& runName,
                              const QString& otherName) {
    for (QCPGraph*& graph : comparedGraphs_) {
        if (graph) plot_->removeGraph(graph);
        graph = nullptr;
    }
    comparison_ = std::move(other);
    comparisonName_ = otherName;
    QCPLegend* legend = plot_->legend;
    legend->clearItems();
    legend->setWrap(static_cast<int>(comparison_ ? kSeriesCount + 1 : kSeriesCount));
    if (comparison_) legend->addItem(new LegendText(legend, runName));
    for (QCPGraph* graph : graphs_) graph->addToLegend(legend);
    if (comparison_) {
        legend->addItem(new LegendText(legend, otherName));
        for (std::size_t i = 0; i < comparedGraphs_.size(); ++i) {
            QCPGraph* graph = plot_->addGraph();
            graph->setName(seriesName(i));
            graph->setPen(QPen(seriesColour(i), kThinPen, Qt::DashLine));
            graph->setLineStyle(QCPGraph::lsLine);
            graph->setAdaptiveSampling(false);
            comparedGraphs_[i] = graph;
        }
    }
    fed_.reset();
    followData_ = true;
    if (drawn()) replotNow();
}

void ChartView::setStatus(const QString& text) {
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

void ChartView::feedGraphs() {
    const QCPRange view = plot_->xAxis->range();
    const int pixels = std::max(1, plot_->axisRect()->width());
    const FedView now{view.lower, view.upper, pixels, run_->size(), comparison_ ? comparison_->size() : 0};
    if (fed_ == now) return;
    fed_ = now;
    const auto same = [](double key) { return key; };
    for (std::size_t s = 0; s < graphs_.size(); ++s)
        graphs_[s]->data()->set(pointsOf(*run_, s, view, pixels, same), true);
    if (comparison_) feedComparison(view.lower, view.upper, pixels);
}

// The compared run's samples at the same time since its start as the view's keys since the run's.
void ChartView::feedComparison(double lower, double upper, int pixels) {
    const RunClock shown(*run_);
    const RunClock other(*comparison_);
    const QCPRange view(other.keyAt(shown.elapsedAt(lower)), other.keyAt(shown.elapsedAt(upper)));
    const auto toShown = [&](double key) { return shown.keyAt(other.elapsedAt(key)); };
    for (std::size_t s = 0; s < comparedGraphs_.size(); ++s) {
        comparedGraphs_[s]->data()->set(pointsOf(*comparison_, s, view, pixels, toShown), true);
    }
}

QString ChartView::readingText(std::size_t sample) const {
    const auto describe = [](const ChartSource& run, std::size_t i) {
        QString text;
        if (i < run.firstMeasured()) {
            text = QStringLiteral("Startwerte");
        } else {
            const QString time = QDateTime::fromSecsSinceEpoch(run.time(i)).toString(kHoverTimeFormat);
            text = QStringLiteral("Messung %1\n%2").arg(i).arg(run.approximateTime(i) ? kApproximately + time : time);
        }
        for (std::size_t s = 0; s < kSeriesCount; ++s) {
            text += QStringLiteral("\n%1: %2").arg(seriesName(s), ui::fromCp1252(run.valueText(s, i)));
        }
        return text;
    };
    if (sample >= run_->size()) return {};
    QString text = describe(*run_, sample);
    if (comparison_ && comparison_->size() > comparison_->firstMeasured() && sample >= run_->firstMeasured()) {
        const double key = RunClock(*comparison_).keyAt(RunClock(*run_).elapsedAt(static_cast<double>(sample)));
        const double last = static_cast<double>(comparison_->size() - 1);
        if (key >= static_cast<double>(comparison_->firstMeasured()) - 0.5 && key <= last + 0.5) {
            const auto other = static_cast<std::size_t>(std::clamp(std::round(key), 0.0, last));
            text += QStringLiteral("\n\n%1\n").arg(comparisonName_) + describe(*comparison_, other);
        }
    }
    return text;
}

// Over the plot, the sample nearest the pointer is read out as a tooltip and in the read-out line,
// which keeps it when the pointer leaves; while a button is held to pan the view, nothing is shown.
void ChartView::showReading(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!plot_->axisRect()->rect().contains(at.toPoint()) || event->buttons() != Qt::NoButton || run_->size() == 0) {
        QToolTip::hideText();
        return;
    }
    const double key = std::round(plot_->xAxis->pixelToCoord(at.x()));
    const double last = static_cast<double>(run_->size() - 1);
    const QString text = readingText(static_cast<std::size_t>(std::clamp(key, 0.0, last)));
    reading_->setText(oneLine(text));
    QToolTip::showText(event->globalPosition().toPoint(), text, plot_);
}

void ChartView::pressed(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
}

// A click that did not move the view places the next cursor; the click of a double-click is undone by
// the double-click itself.
void ChartView::released(QMouseEvent* event) {
    const std::optional<QPoint> from = std::exchange(pressedAt_, std::nullopt);
    if (event->button() != Qt::LeftButton || !from) return;
    if (std::exchange(doubleClicking_, false)) return;
    if ((event->position().toPoint() - *from).manhattanLength() > QApplication::startDragDistance()) return;
    if (!plot_->axisRect()->rect().contains(*from)) return;
    const std::optional<std::size_t> sample = sampleAt(event->position().x());
    if (!sample) return;
    cursorsBeforeClick_ = cursors_;
    nextCursorBeforeClick_ = nextCursor_;
    lastClick_ = event->timestamp();
    placeCursor(*sample);
}

void ChartView::doubleClicked(QMouseEvent* event) {
    if (lastClick_ && event->timestamp() - *lastClick_ <= static_cast<quint64>(QApplication::doubleClickInterval())) {
        cursors_ = cursorsBeforeClick_;
        nextCursor_ = nextCursorBeforeClick_;
    }
    lastClick_.reset();
    doubleClicking_ = true;
    showCursors();
    showAllData();
}

std::optional<std::size_t> ChartView::sampleAt(double x) const {
    const std::size_t first = run_->firstMeasured();
    if (run_->size() <= first) return std::nullopt;
    const double key = std::round(plot_->xAxis->pixelToCoord(x));
    return static_cast<std::size_t>(std::clamp(key, static_cast<double>(first), static_cast<double>(run_->size() - 1)));
}

void ChartView::placeCursor(std::size_t sample) {
    if (nextCursor_ == 0) cursors_[1].reset();
    cursors_[nextCursor_] = std::min(sample, run_->size() - 1);
    nextCursor_ = 1 - nextCursor_;
    showCursors();
}

void ChartView::clearCursors() {
    cursors_ = {};
    cursorsBeforeClick_ = {};
    nextCursor_ = nextCursorBeforeClick_ = 0;
    showCursors();
}

void ChartView::showCursors() {
    for (std::size_t i = 0; i < cursors_.size(); ++i) {
        const bool set = cursors_[i].has_value();
        cursorLines_[i]->setVisible(set);
        cursorLabels_[i]->setVisible(set);
        if (!set) continue;
        const auto key = static_cast<double>(*cursors_[i]);
        cursorLines_[i]->point1->setCoords(key, 0);
        cursorLines_[i]->point2->setCoords(key, 1);
        cursorLabels_[i]->position->setCoords(key, 0.0);
    }
    showMeasurement();
    if (drawn()) plot_->replot();
}

// Only A set: where it is and that a click sets B. Both set: a row per curve under a line of the time
// between them.
void ChartView::showMeasurement() {
    if (!cursors_[0] && !cursors_[1]) {
        measurement_->setText(
            QStringLiteral("Messen: ein Klick setzt Messcursor A, der n\u00e4chste B; Esc l\u00f6scht sie."));
        return;
    }
    if (!cursors_[1]) {
        const QString approx = run_->approximateTime(*cursors_[0]) ? kApproximately : QString();
        measurement_->setText(
            QStringLiteral("Messcursor A bei Messung %1 (%2%3); ein Klick setzt B.")
                .arg(*cursors_[0])
                .arg(approx, QDateTime::fromSecsSinceEpoch(run_->time(*cursors_[0])).toString(kHoverTimeFormat)));
        return;
    }
    const Measurement m = measureBetween(*run_, *cursors_[0], *cursors_[1]);
    const QString approx = measuredApproximately() ? kApproximately : QString();
    QString html = QStringLiteral("Von A (Messung %1) bis B (Messung %2): %3%4")
                       .arg(*cursors_[0])
                       .arg(*cursors_[1])
                       .arg(approx, duration(m.seconds).toHtmlEscaped());
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\"><tr><th align=\"left\">Kurve</th>"
                           "<th align=\"right\">&nbsp;&nbsp;\u0394 K</th><th align=\"right\">&nbsp;&nbsp;K/min</th>"
                           "<th align=\"right\">&nbsp;&nbsp;Min</th><th align=\"right\">&nbsp;&nbsp;Max</th>"
                           "<th align=\"right\">&nbsp;&nbsp;Mittel</th></tr>");
    for (std::size_t s = 0; s < kSeriesCount; ++s) {
        const SeriesMeasurement& f = m.series[s];
        html += QStringLiteral("<tr><td><font color=\"%1\">%2</font></td>").arg(seriesColour(s).name(), seriesName(s));
        for (const QString& cell : {figure(f.change, 1), figure(f.ratePerMinute, 2), figure(f.lowest, 1),
                                    figure(f.highest, 1), figure(f.mean, 1)}) {
            html += QStringLiteral("<td align=\"right\">&nbsp;&nbsp;%1</td>").arg(cell);
        }
        html += QStringLiteral("</tr>");
    }
    measurement_->setText(html + QStringLiteral("</table>"));
}

QString ChartView::readOutText() const {
    QStringList lines;
    if (!reading_->text().isEmpty()) lines << reading_->text();
    if (cursors_[0] && cursors_[1]) {
        const Measurement m = measureBetween(*run_, *cursors_[0], *cursors_[1]);
        lines << QStringLiteral("Von A (Messung %1) bis B (Messung %2): %3%4")
                     .arg(*cursors_[0])
                     .arg(*cursors_[1])
                     .arg(measuredApproximately() ? kApproximately : QString(), duration(m.seconds));
        lines << QStringLiteral("Kurve\t\u0394 K\tK/min\tMin\tMax\tMittel");
        for (std::size_t s = 0; s < kSeriesCount; ++s) {
            const SeriesMeasurement& f = m.series[s];
            lines << QStringList{seriesName(s),       figure(f.change, 1),  figure(f.ratePerMinute, 2),
                                 figure(f.lowest, 1), figure(f.highest, 1), figure(f.mean, 1)}
                         .join(QLatin1Char('\t'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

int ChartView::readOutHeight() const {
    const int spacing = layout()->spacing();
    int height = 0;
    for (QLabel* label : {status_, reading_, measurement_}) {
        label->ensurePolished();
        if (!label->isHidden()) height += label->sizeHint().height() + spacing;
    }
    return height;
}

bool ChartView::measuredApproximately() const {
    return (cursors_[0] && run_->approximateTime(*cursors_[0])) || (cursors_[1] && run_->approximateTime(*cursors_[1]));
}

bool ChartView::drawn() const { return isVisible() && window() && !window()->isMinimized(); }

void ChartView::scheduleReplot() {
    if (!replotTimer_.isActive()) replotTimer_.start();
}

void ChartView::replotNow() {
    replotTimer_.stop();
    if (followData_) fitRanges();
    plot_->replot();
}

// Both axes span all data of both runs, with a little room above and below the lines.
void ChartView::fitRanges() {
    fitting_ = true;
    const std::size_t samples = run_->size();
    double lastKey = samples > 1 ? static_cast<double>(samples - 1) : 1.0;
    std::optional<std::pair<double, double>> values = run_->valueRange();
    if (comparison_ && comparison_->size() > 0) {
        const double end = RunClock(*comparison_).elapsedAt(static_cast<double>(comparison_->size() - 1));
        lastKey = std::max(lastKey, RunClock(*run_).keyAt(end));
        if (const auto other = comparison_->valueRange()) {
            values = values ? std::pair(std::min(values->first, other->first), std::max(values->second, other->second))
                            : *other;
        }
    }
    plot_->xAxis->setRange(0.0, lastKey);
    const auto [lowest, highest] = values.value_or(std::pair(0.0, 0.0));
    const double margin = std::max(1.0, (highest - lowest) * 0.05);
    plot_->yAxis->setRange(lowest - margin, highest + margin);
    fitting_ = false;
}

void ChartView::choosePenWidth() {
    const QCPRange view = plot_->xAxis->range();
    const std::size_t samples = run_->size();
    const double last = samples > 0 ? static_cast<double>(samples - 1) : 0.0;
    const double shown = std::min(view.upper, last) - std::max(view.lower, 0.0) + 1.0;
    const bool wide = shown <= kWidePenSamplesPerPixel * plot_->axisRect()->width();
    // Segment by segment is quicker for wide pens, slower for thin ones.
    plot_->setPlottingHint(QCP::phFastPolylines, wide);
    for (const auto& group : {graphs_, comparedGraphs_}) {
        for (QCPGraph* graph : group) {
            if (!graph) continue;
            QPen pen = graph->pen();
            pen.setWidth(wide ? kWidePen : kThinPen);
            graph->setPen(pen);
            graph->setAntialiased(wide);
        }
    }
}

void ChartView::showAllData() {
    followData_ = true;
    replotNow();
}

bool ChartView::saveImage(const QString& path) {
    if (followData_) fitRanges();
    choosePenWidth();
    return plot_->savePng(path, plot_->width(), plot_->height());
}

}  // namespace vemro
