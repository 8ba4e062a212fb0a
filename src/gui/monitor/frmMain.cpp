// The main window: its controls, menus, timers, double-click targets, the view for the polling cycle
// and closing.
#include "gui/monitor/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMenuBar>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>
#include <array>
#include <stdexcept>
#include <string_view>

#include "core/base/Application.h"
#include "core/base/SettingsPath.h"
#include "core/config/RefreshInterval.h"
#include "gui/toolkit/Controls.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/Schematic.h"
#include "gui/toolkit/ScreenFit.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

namespace {

// Layout numbers are in twips, a twentieth of a point, and are converted by the toolkit; only the
// pipe width is in pixels. The status strip repeats this width, and its last child fills it to the
// edge: pic_aktualisieren starts at 11400 and is 1935 wide, which ends at 13335. Changing the
// width therefore means changing those rows too.
constexpr int kClientWidth = 13335;
constexpr int kClientHeight = 4695;
// Used for both the refresh flash and the fault indicator: half a second each.
constexpr int kIndicatorFlashMs = 500;
constexpr int kPipeWidthPx = 5;

// None marks a table entry that sets no colour of its own; buildSchematic() then leaves the
// panel's background untouched.
enum class Colour { None, Red, Green, Yellow, Blue };

// None gives a default-constructed, invalid QColor. The cases have no default label, so a compiler
// can warn when a new colour is left out here.
QColor qColor(Colour c) {
    switch (c) {
        case Colour::Red: return {255, 0, 0};
        case Colour::Green: return {0, 255, 0};
        case Colour::Yellow: return {255, 255, 0};
        case Colour::Blue: return {0, 0, 255};
        case Colour::None: break;
    }
    return {};
}

// A panel of the schematic or of the status strip, placed in the client area or in an earlier panel
// of the table: a coloured background, a rounded shape of a colour filling it, or a picture.
struct PanelLayout {
    // Position and size are relative to the container, so an indicator in the status strip counts
    // from the strip's corner and not from the window's.
    ui::ControlLayout layout;
    int container;  // the index in kPanels of the panel that holds it; kClientArea for the client area
    Colour background = Colour::None;
    std::string_view shape = {};  // the shape's objectName; no shape where empty
    Colour shapeColour = Colour::None;
    std::string_view picture = {};
    bool sunken = false;  // a one-pixel sunken border around its client area
    bool hidden = false;
};
constexpr int kClientArea = -1;

// These values are row numbers of kPanels and must follow its order exactly. They serve as
// container in that table, as panel in kLabels and as index into the panels made; Status, for
// instance, is 5 because pic_status is the sixth row. A row inserted in the table needs its name
// inserted at the same place here.
enum PanelIndex { Heizung, Pumpe1, Speicher, Pumpe2, Raum, Status, LoggingIndicator, FaultIndicator, RefreshIndicator };

// In the order they are made, which is also their stacking order: the status strip lies on top.
constexpr PanelLayout kPanels[] = {
    {{"pic_heizung", "", 240, 840, 2295, 3495}, kClientArea, Colour::None, "shape_heizung", Colour::Red},
    {{"pic_pumpe1", "", 3360, 3480, 975, 975}, kClientArea, Colour::None, {}, Colour::None, ":/images/pumpe1.svg"},
    {{"pic_speicher", "", 5040, 2280, 1695, 2055}, kClientArea, Colour::None, "shape_speicher", Colour::Yellow},
    {{"pic_pumpe2", "", 7560, 3480, 975, 975}, kClientArea, Colour::None, {}, Colour::None, ":/images/pumpe2.svg"},
    {{"pic_raum", "", 9240, 960, 3855, 3495}, kClientArea, Colour::None, "shape_raum", Colour::Green},
    {{"pic_status", "", 0, 0, 13335, 495}, kClientArea, Colour::None, {}, Colour::None, {}, true},
    {{"pic_logging", "", 0, 0, 1695, 495}, Status, Colour::Green, {}, Colour::None, {}, false, true},
    {{"pic_systemfehler", "", 1680, 0, 1935, 495}, Status, Colour::Red, {}, Colour::None, {}, false, true},
    {{"pic_aktualisieren", "", 11400, 0, 1935, 495}, Status, Colour::Red},
};

// The size is in points, unlike the twips of the layouts. Without white the label keeps its
// default text colour, and without centred it is aligned left; the text starts at the top in both
// cases.
struct LabelLook {
    double points;
    bool bold;
    bool white;
    bool centred;
};
constexpr LabelLook kWhiteTitle{20.25, true, true, true};
constexpr LabelLook kWhiteText{9.75, false, true, false};
constexpr LabelLook kText{9.75, false, false, false};
constexpr LabelLook kIndicatorText{12, true, false, false};

// The position counts from the corner of the named panel, which becomes the label's parent. Moving
// a panel therefore carries its labels along without a change here.
struct LabelLayout {
    PanelIndex panel;
    ui::ControlLayout layout;
    LabelLook look;
};

// The lbl_temp* captions are the polled temperatures, named in the table of the monitored series.
constexpr LabelLayout kLabels[] = {
    {Heizung, {"lbl_heizung", "Heizung", 0, 120, 2295, 495}, kWhiteTitle},
    {Heizung, {"Label1", "Tempratur:", 240, 720, 975, 255}, kWhiteText},
    {Heizung, {"lbl_tempbrenner", "", 1200, 720, 855, 255}, kWhiteText},
    {Speicher, {"lbl_speicher", "Speicher", 0, 120, 1695, 495}, {15.75, true, false, true}},
    {Speicher, {"Label2", "Tempratur:", 120, 600, 975, 255}, kText},
    {Speicher, {"lbl_tempkessel", "", 1080, 600, 495, 255}, kText},
    {Raum, {"lbl_raum", "Raum", 0, 120, 3855, 495}, {20.25, true, false, true}},
    {Raum, {"Label3", "Tempratur:", 360, 720, 975, 255}, kText},
    {Raum, {"lbl_tempraum", "", 1440, 720, 1215, 255}, kText},
    {LoggingIndicator, {"lbl_logging", "Logging", 360, 120, 975, 375}, kIndicatorText},
    {FaultIndicator, {"lbl_systemfehler", "System Fehler", 120, 120, 1695, 375}, kIndicatorText},
    {RefreshIndicator, {"lbl_aktualisierung", "Aktualisierung", 120, 120, 1695, 375}, kIndicatorText},
};

struct PipeLayout {
    std::string_view name;
    QLine line;  // in twips
    Colour colour;
};

// Coordinates are those of the client area. A pipe leaving a panel starts 15 twips inside it:
// pic_heizung ends at 240 + 2295 = 2535, while Line1 starts at 2520 and runs to 5040, the left
// edge of pic_speicher. The panels are made later and cover the overlap, so no gap shows.
constexpr PipeLayout kPipes[] = {
    {"Line1", QLine(2520, 3240, 5040, 3240), Colour::Red},  {"Line2", QLine(2520, 3960, 3360, 3960), Colour::Blue},
    {"Line3", QLine(4320, 3960, 5040, 3960), Colour::Blue}, {"Line4", QLine(6720, 3240, 9240, 3240), Colour::Red},
    {"Line6", QLine(6720, 3960, 7560, 3960), Colour::Blue}, {"Line5", QLine(8520, 3960, 9240, 3960), Colour::Blue},
};

// The row of kLabels that makes the label `name`. Where a constant needs it, a name that no row has
// fails the build.
constexpr std::size_t labelRow(std::string_view name) {
    // A linear search that returns the first match, so label names must be unique to be found.
    // Evaluated at run time instead, an unknown name throws std::invalid_argument.
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        if (kLabels[i].layout.name == name) return i;
    }
    throw std::invalid_argument("no label of that name");
}

// Looked up by name while compiling, so rows of kLabels can be reordered without touching these
// constants or the double-click targets that use them.
constexpr std::size_t kHeaterTitle = labelRow("lbl_heizung");
constexpr std::size_t kStorageTitle = labelRow("lbl_speicher");
constexpr std::size_t kRoomTitle = labelRow("lbl_raum");
constexpr std::size_t kRefreshCaption = labelRow("lbl_aktualisierung");

// The label of each monitored series, in the table's order.
constexpr std::array<std::size_t, kSeriesCount> kSeriesLabels = [] {
    // Built once by the compiler. Since labelRow() runs in a constant expression here, a monitored
    // series whose label is not in kLabels stops the build instead of leaving a series without a
    // place to show its value.
    std::array<std::size_t, kSeriesCount> rows{};
    for (std::size_t i = 0; i < kSeriesCount; ++i) rows[i] = labelRow(kMonitoredSeries[i].label);
    return rows;
}();

// Passes the length along, because a string_view need not end in a null character.
QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* addLabel(QWidget* panel, const LabelLayout& l) {
    auto* label = ui::control<QLabel>(panel, l.layout);
    label->setFont(ui::arial(l.look.points, l.look.bold));
    label->setAlignment((l.look.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    if (l.look.white) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(p);
    }
    return label;
}

// The parent owns the timer. It is returned stopped and repeating, with no interval set; the
// caller supplies those that are fixed.
QTimer* timer(QObject* parent, const char* name) {
    auto* t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    return t;
}

}  // namespace

// The panel of each row of kPanels and the label of each row of kLabels.
struct frmMain::SchematicControls {
    // Both arrays run parallel to their tables, so a PanelIndex or a labelRow() result indexes
    // them directly. The pointers do not own anything: the widgets belong to their Qt parents.
    std::array<ui::Panel*, std::size(kPanels)> panels{};
    std::array<QLabel*, std::size(kLabels)> labels{};
};

// The pipes, then each panel with its shape and its labels, as the tables give them.
frmMain::SchematicControls frmMain::buildSchematic(QWidget* client) {
    // Siblings made later lie on top in Qt, so the pipes come first to end up beneath all panels.
    for (const PipeLayout& p : kPipes) {
        (new ui::Pipe(p.line, kPipeWidthPx, qColor(p.colour), client))->setObjectName(latin1(p.name));
    }
    SchematicControls made;
    for (std::size_t i = 0; i < std::size(kPanels); ++i) {
        const PanelLayout& p = kPanels[i];
        // A container must stand in an earlier row than its contents: the pointer of a later row
        // is still null at this point, and the panel would get no parent.
        QWidget* in = p.container == kClientArea ? client : made.panels.at(static_cast<std::size_t>(p.container));
        auto* panel = ui::control<ui::Panel>(in, p.layout);
        // The frame is set before the shape is placed, because contentsRect() below leaves out the
        // frame's width.
        if (p.sunken) {
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setLineWidth(1);
        }
        if (p.background != Colour::None) panel->setColor(qColor(p.background));
        // An explicit hide() keeps the indicator hidden when the window is shown; Qt shows only
        // those children that were not hidden by a call.
        if (p.hidden) panel->hide();
        if (!p.picture.empty()) panel->setPicture(latin1(p.picture));
        if (!p.shape.empty()) {
            auto* shape = new ui::RoundedShape(qColor(p.shapeColour), panel);
            shape->setObjectName(latin1(p.shape));
            shape->setGeometry(panel->contentsRect());
            shape->lower();
        }
        // Goes through the whole label table for each panel and picks its rows, so the order of
        // kLabels matters only among labels of the same panel. The labels are made after the shape
        // and so lie above it.
        for (std::size_t row = 0; row < std::size(kLabels); ++row) {
            if (static_cast<std::size_t>(kLabels[row].panel) == i) made.labels[row] = addLabel(panel, kLabels[row]);
        }
        made.panels[i] = panel;
    }
    return made;
}

// The toggle gets this object as its view while none of the widgets exist yet, so it can be put to
// use only after the schematic, menus and timers are built. The body keeps to that order and calls
// it last.
frmMain::frmMain(RunningProgram& program, QWidget* parent)
    : QMainWindow(parent), program_(program), toggle_(program.settings(), *this) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    // CustomizeWindowHint turns off the default title bar buttons, so the ones wanted are listed
    // one by one. There is no maximise button among them, as the schematic has a fixed layout.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(ui::pictureResource(QStringLiteral(":/images/vemro.svg"))));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    connectSchematic(buildSchematic(client));
    // Labels without a double-click action of their own keep double-clicks from their panel.
    for (QLabel* l : client->findChildren<QLabel*>()) l->installEventFilter(this);
    // The menus must exist before the window is sized below, since the menu bar's height hint
    // depends on its entries. The height is added because kClientHeight covers the schematic
    // alone.
    buildMenus();
    buildTimers();
    resize(ui::twips(kClientWidth), ui::twips(kClientHeight) + menuBar()->sizeHint().height());

    // Settings are loaded before the polling cycle and the program end are constructed from them.
    // The chart's two functions instead ask the program again on each call, so they follow a later
    // change of the settings.
    program_.loadSettings(com_);
    Settings& settings = program_.settings();
    chart_.logFolder = [this] {
        return QString::fromStdU16String(pathFromSettingsText(program_.logDirectory()).u16string());
    };
    // A log without "Zeit" counts its rows at the polling interval set now; without one set, at the two
    // seconds the settings that come with the program give.
    chart_.intervalSeconds = [this] {
        const std::int16_t seconds = program_.settings().RefreshSeconds;
        // Zero is excluded separately, because an interval of no seconds would put all rows at the
        // same time: a setting of 0 gives 2 here, whatever the range admits.
        return kRefreshInterval.holds(seconds) && seconds > 0 ? int{seconds} : 2;
    };
    setAcceptDrops(true);
    // The order is fixed, as the program end takes a reference to the cycle. Both are empty until
    // here, while reloadTick() and closeEvent() use them without asking, so no tick or close may
    // be handled before this point.
    cycle_.emplace(settings, port_, program_.pump(), program_.log(), program_.logDirectory(), clock_, *this, toggle_);
    end_.emplace(settings, program_.log(), port_, *cycle_, *this);
    // Starts the program with refreshing off, now that everything the view's functions touch has
    // been made.
    toggle_.switchOff();
}

frmMain::~frmMain() = default;

void frmMain::connectSchematic(const SchematicControls& made) {
    // Each action tests its hook at the moment of the double-click, so hooks can be set or
    // replaced after the window is built, and an empty one simply does nothing. The heater's panel
    // passes false like its menu entry; only its title passes true.
    onDoubleClick(made.panels[Heizung], [this] {
        if (hooks.openHeaterDialog) hooks.openHeaterDialog(false);
    });
    onDoubleClick(made.labels[kHeaterTitle], [this] {
        if (hooks.openHeaterDialog) hooks.openHeaterDialog(true);
    });
    const auto openStorage = [this] {
        if (hooks.openStorageDialog) hooks.openStorageDialog();
    };
    onDoubleClick(made.panels[Speicher], openStorage);
    onDoubleClick(made.labels[kStorageTitle], openStorage);
    const auto openController = [this] {
        if (hooks.openControllerDialog) hooks.openControllerDialog();
    };
    onDoubleClick(made.panels[Raum], openController);
    onDoubleClick(made.labels[kRoomTitle], openController);

    loggingIndicator_ = made.panels[LoggingIndicator];
    faultIndicator_ = made.panels[FaultIndicator];
    refreshIndicator_ = made.panels[RefreshIndicator];
    // The caption covers part of the indicator and consumes its own double-clicks, so both need
    // the action. One double-click reaches only one of them and toggles once.
    onDoubleClick(refreshIndicator_, [this] { toggle_.toggle(); });
    onDoubleClick(made.labels[kRefreshCaption], [this] { toggle_.toggle(); });
    // Keeps the labels in the order of the series, so that showSample() can use one index for
    // value and label.
    for (std::size_t i = 0; i < kSeriesCount; ++i) seriesLabels_[i] = made.labels[kSeriesLabels[i]];
}

void frmMain::buildMenus() {
    // The window owns the action, and the owner only displays it. Taking any QWidget lets the same
    // helper fill a menu or put an entry straight into the menu bar, as for Einstellungen and
    // Info.
    const auto action = [this](QWidget* owner, const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        owner->addAction(a);
        return a;
    };
    const auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };

    QMenu* programMenu = menuBar()->addMenu(QStringLiteral("&Programm"));
    programMenu->setObjectName(QStringLiteral("mnu_programm"));
    connect(action(programMenu, "mnu_temperaturverlauf", QStringLiteral("&Temperaturverlauf")), &QAction::triggered,
            this, [this] { chart_.show(); });
    connect(action(programMenu, "mnu_verlaufoeffnen", QStringLiteral("&Verlauf \u00f6ffnen\u2026")),
            &QAction::triggered, this, [this] { chart_.chooseFiles(); });
    separator(programMenu, "mnu_trennlinie1");
    connect(action(programMenu, "mnu_beenden", QStringLiteral("&Beenden")), &QAction::triggered, this,
            [this] { close(); });

    QMenu* hardwareMenu = menuBar()->addMenu(QStringLiteral("&Hardware"));
    hardwareMenu->setObjectName(QStringLiteral("mnu_hardware"));
    connect(action(hardwareMenu, "mnu_regler", QStringLiteral("&Regler")), &QAction::triggered, this, [this] {
        if (hooks.openControllerDialog) hooks.openControllerDialog();
    });
    connect(action(hardwareMenu, "mnu_heizungssteuerung", QStringLiteral("&Heizungsteuerung")), &QAction::triggered,
            this, [this] {
                if (hooks.openHeaterDialog) hooks.openHeaterDialog(false);
            });
    connect(action(hardwareMenu, "mnu_speicher", QStringLiteral("&Speicher")), &QAction::triggered, this, [this] {
        if (hooks.openStorageDialog) hooks.openStorageDialog();
    });
    separator(hardwareMenu, "mnu_trennlinie2");
    refreshAction_ = action(hardwareMenu, "mnu_aktualisieren", QStringLiteral("&Aktualisieren"));
    refreshAction_->setCheckable(true);
    // Connected to triggered() because setChecked() does not emit it; with toggled(), the
    // corrections made here and by setRefreshChecked() would run the toggle again. Clicking an
    // unchecked entry arrives with checked true, is put back to false, and the toggle then starts
    // from that state.
    connect(refreshAction_, &QAction::triggered, this, [this](bool checked) {
        // The toggle reads the check as it was before the click and sets it itself.
        refreshAction_->setChecked(!checked);
        toggle_.toggle();
    });

    connect(action(menuBar(), "mnu_einstellungen", QStringLiteral("&Einstellungen")), &QAction::triggered, this,
            [this] {
                if (hooks.openSettingsDialog) hooks.openSettingsDialog();
            });
    connect(action(menuBar(), "mnu_info", QStringLiteral("&Info")), &QAction::triggered, this, [this] {
        if (hooks.openInfoWindow) hooks.openInfoWindow();
    });
}

void frmMain::buildTimers() {
    // Gets no interval here and stays stopped until applyReloadTimer() has both a positive
    // interval and the switch on.
    reloadTimer_ = timer(this, "tmr_reload");
    connect(reloadTimer_, &QTimer::timeout, this, &frmMain::reloadTick);

    flashTimer_ = timer(this, "tmr_aktualisierung");
    flashTimer_->setInterval(kIndicatorFlashMs);
    // The timer repeats by nature, so its handler stops it to get a single shot: half a second
    // after the start the indicator turns yellow and stays so until the next change.
    connect(flashTimer_, &QTimer::timeout, this, [this] {
        setRefreshIndicator(IndicatorColour::Yellow);
        flashTimer_->stop();
    });

    faultTimer_ = timer(this, "tmr_systemfehler");
    faultTimer_->setInterval(kIndicatorFlashMs);
    connect(faultTimer_, &QTimer::timeout, this, [this] {
        faultIndicator_->hide();
        faultTimer_->stop();
    });
}

void frmMain::onDoubleClick(QObject* target, std::function<void()> action) {
    // A second action for the same target replaces the first. Installing the filter twice is
    // harmless, as Qt only moves an already installed filter to the front; the constructor does so
    // for the labels that have an action.
    doubleClicks_[target] = std::move(action);
    target->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return QMainWindow::eventFilter(watched, event);
    auto it = doubleClicks_.find(watched);
    // Returning true swallows the event, which happens for labels without an action; other watched
    // objects get it as usual.
    if (it == doubleClicks_.end()) return qobject_cast<QLabel*>(watched) != nullptr;
    // While commands are disabled a double-click on a target is still consumed, so it cannot
    // travel on to the panel behind a label.
    if (commandsEnabled_) {
        // A copy: the action may open a modal window during which the map must stay untouched.
        const std::function<void()> action = it->second;
        action();
    }
    return true;
}

void frmMain::reloadTick() { cycle_->run(); }

void frmMain::showSample(const Sample& sample) {
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
        // A missing value leaves the label as it is, so the last reading that did arrive stays
        // visible.
        if (!sample.values[i].missing) seriesLabels_[i]->setText(ui::fromCp1252(sample.values[i].text));
    }
}

void frmMain::setRefreshIndicator(IndicatorColour colour) {
    switch (colour) {
        case IndicatorColour::Red: refreshIndicator_->setColor(qColor(Colour::Red)); break;
        case IndicatorColour::Green: refreshIndicator_->setColor(qColor(Colour::Green)); break;
        case IndicatorColour::Yellow: refreshIndicator_->setColor(qColor(Colour::Yellow)); break;
    }
}

void frmMain::setRefreshFlashTimer(bool on) {
    if (on) {
        // Starting a running timer begins its half second anew. Switching it off leaves the
        // indicator in its present colour, since only the timeout turns it yellow.
        flashTimer_->start();
    } else {
        flashTimer_->stop();
    }
}

void frmMain::showSystemFault() {
    faultIndicator_->show();
    // A further fault restarts the countdown: with faults at 0 and 300 ms the indicator disappears
    // at 800 ms, not at 500.
    faultTimer_->start();
}

void frmMain::setLoggingIndicatorVisible(bool visible) { loggingIndicator_->setVisible(visible); }

void frmMain::setReloadInterval(int milliseconds) {
    // Interval and switch are remembered separately, so the two setters can be called in either
    // order. With the switch off, an interval of 5000 is only stored and takes effect when
    // setReloadTimer(true) follows.
    reloadInterval_ = milliseconds;
    applyReloadTimer();
}

void frmMain::setReloadTimer(bool on) {
    reloadOn_ = on;
    applyReloadTimer();
}

void frmMain::applyReloadTimer() {
    // An interval of 0 or less stops the ticks, whatever the switch says.
    if (reloadOn_ && reloadInterval_ > 0) {
        // Restarts the count from zero even when the timer was already running, so either setter
        // delays the next tick by a full interval.
        reloadTimer_->start(reloadInterval_);
    } else {
        // A QTimer with an interval of 0 would fire whenever the event loop is idle and poll
        // without pause, hence the stop. The timer itself is given only positive intervals and
        // otherwise keeps its former one.
        reloadTimer_->stop();
        if (reloadInterval_ > 0) reloadTimer_->setInterval(reloadInterval_);
    }
}

bool frmMain::refreshChecked() const { return refreshAction_->isChecked(); }

void frmMain::setRefreshChecked(bool checked) { refreshAction_->setChecked(checked); }

MessageAnswer frmMain::showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) {
    return ui::showMessage(this, text, icon, buttons);
}

// The first sample loads the live chart hidden, so a chart opened later already has the history
// gathered until then.
void frmMain::addChartSample(const ChartRow& values, std::int64_t time) { chart_.addData(values, time); }

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events also come when a hidden window is shown again; the flag keeps the window where
    // the user has moved it.
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen()) {
        // The frame includes title bar and borders, so it is the whole window that is centred,
        // within the area that taskbars leave free.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Centred on a screen smaller than the window, its left part and its menus would lie off it.
    ui::fitIntoScreen(this);
}

void frmMain::disableCommands() {
    // The menu bar covers only the menus; double-clicks on the schematic need the flag, which
    // eventFilter() reads. The timers are not touched by this.
    commandsEnabled_ = false;
    menuBar()->setEnabled(false);
}

// Destroys the live chart and the windows of past runs at once, so it must not be called from a
// handler of one of them.
void frmMain::closeChart() { chart_.closeAll(); }

// Log files dropped on the main window open as on the chart.
void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    // Accepts any URLs at this stage; whether local files are among them is decided at the drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Web addresses are left out. If nothing remains, the drop is not accepted; otherwise all
        // files are opened together as one run.
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    chart_.openFiles(files);
}

void frmMain::closeLater() {
    // Queued, so the caller returns to the event loop before the window closes. With this object
    // as context, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void frmMain::endProgram() { emit programEnded(); }

// Shown with the system's separators: Qt names the program's folder with "/" on Windows too.
std::string frmMain::pathText(const std::string& path) const { return shownProgramPath(path); }

void frmMain::closeEvent(QCloseEvent* event) {
    // The menu's Beenden, the title bar and closeLater() all end up here, so the decision is made
    // in one place. On a refusal the event is ignored and the window stays open.
    if (end_->requestClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace vemro
