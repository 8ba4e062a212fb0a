// frmChart: the temperature history window over QCustomPlot, and its holder in the main window.
#include "monitor/frmChart.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <algorithm>
#include <qcustomplot.h>

#include "ui/MessageBox.h"
#include "ui/Twips.h"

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
// denser views are a band of lines at any width.
constexpr int kWidePen = 2;
constexpr int kThinPen = 1;
constexpr double kWidePenSamplesPerPixel = 2.0;

constexpr char kSaveFailedMessage[] = "Das Bild konnte nicht gespeichert werden.";

struct Series {
    const char* name;
    QColor colour;
};

// Room, burner, tank in the colours of the main window's schematic (green, red, yellow), each made dark
// enough to read on white.
const std::array<Series, ChartGrid::kColumnCount> kSeries = {{
    {"Raum", QColor(0, 150, 0)},
    {"Brenner", QColor(220, 0, 0)},
    {"Speicher", QColor(230, 140, 0)},
}};

}  // namespace

frmChart::frmChart(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Temperaturverlauf"));
    resize(ui::twips(kClientWidth), ui::twips(kClientHeight));

    chart_ = new QCustomPlot(this);
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->setGeometry(ui::twipsRect(0, 0, kChartWidth, kChartHeight));
    setUpChart();
    addActions();

    LoadChart(grid_);
    appendNewRows();

    replotTimer_.setSingleShot(true);
    replotTimer_.setInterval(kReplotDelayMs);
    connect(&replotTimer_, &QTimer::timeout, this, [this] {
        if (drawn()) replotNow();
    });
}

void frmChart::setUpChart() {
    for (std::size_t i = 0; i < graphs_.size(); ++i) {
        QCPGraph* graph = chart_->addGraph();
        graph->setName(QString::fromLatin1(kSeries[i].name));
        graph->setPen(QPen(kSeries[i].colour, kThinPen));
        graph->setLineStyle(QCPGraph::lsLine);
        // Adaptive sampling draws a week of samples in a few milliseconds; it needs plain lines.
        graph->setAdaptiveSampling(true);
        graphs_[i] = graph;
    }

    // The grid keeps no times, and polls may be paused, so the x axis counts measurements.
    chart_->xAxis->setLabel(QStringLiteral("Messung"));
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
    // QCustomPlot replots by itself while the user drags or zooms; the pens are chosen before each.
    connect(chart_, &QCustomPlot::beforeReplot, this, &frmChart::choosePenWidth);
    connect(chart_, &QCustomPlot::mouseDoubleClick, this, [this] { showAllData(); });
}

void frmChart::addActions() {
    auto* save = new QAction(QStringLiteral("Als Bild speichern..."), this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &frmChart::chooseImageFile);
    auto* all = new QAction(QStringLiteral("Alle Daten zeigen"), this);
    connect(all, &QAction::triggered, this, &frmChart::showAllData);
    chart_->addAction(save);
    chart_->addAction(all);
    chart_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void frmChart::AddData(std::int16_t Val1, std::int16_t Val2, std::int16_t Val3) {
    vemro::AddData(grid_, Val1, Val2, Val3);
    appendNewRows();
    if (drawn()) scheduleReplot();
}

// Hands the rows written since the last call to the graphs: each sample costs three appends.
void frmChart::appendNewRows() {
    const std::size_t rows = grid_.rowCount();
    if (plottedRows_ == 0 && rows > 0) lowest_ = highest_ = grid_.series(1)[0];
    for (int column = 1; column <= ChartGrid::kColumnCount; ++column) {
        const auto values = grid_.series(column);
        QCPGraph* graph = graphs_[column - 1];
        for (std::size_t row = plottedRows_; row < rows; ++row) {
            // The initial data is measurement 0, the n-th sample measurement n.
            graph->addData(static_cast<double>(row), values[row]);
            lowest_ = std::min(lowest_, values[row]);
            highest_ = std::max(highest_, values[row]);
        }
    }
    plottedRows_ = rows;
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
    const double lastKey = plottedRows_ > 1 ? static_cast<double>(plottedRows_ - 1) : 1.0;
    chart_->xAxis->setRange(0.0, lastKey);
    const double margin = std::max(1.0, (highest_ - lowest_) * 0.05);
    chart_->yAxis->setRange(lowest_ - margin, highest_ + margin);
    fitting_ = false;
}

void frmChart::choosePenWidth() {
    const QCPRange view = chart_->xAxis->range();
    const double last = plottedRows_ > 0 ? static_cast<double>(plottedRows_ - 1) : 0.0;
    const double shown = std::min(view.upper, last) - std::max(view.lower, 0.0) + 1.0;
    const bool wide = shown <= kWidePenSamplesPerPixel * chart_->axisRect()->width();
    // Segment by segment is quicker for wide pens, slower for thin ones.
    chart_->setPlottingHint(QCP::phFastPolylines, wide);
    for (QCPGraph* graph : graphs_) {
        QPen pen = graph->pen();
        pen.setWidth(wide ? kWidePen : kThinPen);
        graph->setPen(pen);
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
    auto* dialog = new QFileDialog(this, QStringLiteral("Als Bild speichern"), QString(),
                                   QStringLiteral("PNG-Bild (*.png)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!saveImage(path)) ui::showMessage(this, kSaveFailedMessage, MessageIcon::Warning);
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

void ChartWindowHolder::addData(std::int16_t room, std::int16_t burner, std::int16_t tank) {
    load()->AddData(room, burner, tank);
}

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

// Runs inside the window's close handler, so the window is deleted later, not here.
void ChartWindowHolder::release(frmChart* window) {
    if (window_ == window) window_ = nullptr;
    std::erase_if(released_, [](const QPointer<frmChart>& p) { return p.isNull(); });
    released_.emplace_back(window);
    window->deleteLater();
}

void ChartWindowHolder::destroyReleased() {
    for (const QPointer<frmChart>& window : released_) delete window.data();
    released_.clear();
}

}  // namespace vemro
