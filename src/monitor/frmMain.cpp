// The main window: its controls, menus, timers, double-click targets, the view for the polling cycle
// and closing.
#include "monitor/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>

#include "base/Application.h"
#include "ui/Cp1252.h"
#include "ui/MessageBox.h"
#include "app/Program.h"
#include "ui/Schematic.h"
#include "ui/Twips.h"

namespace vemro {

namespace {

// Builds the window from panels, pipes and labels at twips positions, and acts as the view through
// which the polling cycle, the refresh toggle and the closing logic show their state. The reload
// timer drives the cycle; its results come back as captions, found by object name, and as chart
// samples. Menu entries and double-clicks lead to the same hooks, which may be empty. The
// constructor creates widgets, menus and timers before the objects that work on this view. Closing
// passes through closeEvent(), where the closing logic may refuse.
constexpr int kClientWidth = 13335;
constexpr int kClientHeight = 4695;
constexpr int kIndicatorFlashMs = 500;
constexpr int kPipeWidthPx = 5;

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255);

QFont arial(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Positions `w` in twips relative to its parent's client area, that is inside the parent's border.
void place(QWidget* w, int left, int top, int width, int height) {
    QRect r = ui::twipsRect(left, top, width, height);
    // contentsRect() starts inside the border, so under a parent with a 1 pixel border a child at
    // 0, 0 lands on pixel 1, 1. The border has to be set before children are placed, because later
    // style changes do not move them.
    if (auto* frame = qobject_cast<QFrame*>(w->parentWidget())) r.translate(frame->contentsRect().topLeft());
    w->setGeometry(r);
}

ui::Panel* panel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* p = new ui::Panel(parent);
    p->setObjectName(QLatin1String(name));
    place(p, left, top, width, height);
    return p;
}

struct LabelLook {
    double points;
    bool bold;
    bool white;
    bool centred;
};

// `name` becomes the object name by which setCaption() and caption() find the label, so renaming
// one breaks those lookups. `text` may be empty for a label that gets its value later.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
              LabelLook look) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Without this Qt guesses the format, and text that looks like markup would be rendered
    // instead of shown as it is.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(arial(look.points, look.bold));
    l->setAlignment((look.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    if (look.white) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    place(l, left, top, width, height);
    return l;
}

// The shape takes the parent's inner size once and does not follow later resizing, so the parent
// must already have its final geometry. lower() puts it beneath its siblings, which keeps the
// labels on the panel visible.
void shape(QWidget* parent, const char* name, const QColor& fill) {
    auto* s = new ui::RoundedShape(fill, parent);
    s->setObjectName(QLatin1String(name));
    s->setGeometry(parent->contentsRect());
    s->lower();
}

void pipe(QWidget* parent, const char* name, QLine line, const QColor& colour) {
    auto* p = new ui::Pipe(line, kPipeWidthPx, colour, parent);
    p->setObjectName(QLatin1String(name));
}

QTimer* timer(QObject* parent, const char* name) {
    auto* t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    return t;
}

}  // namespace

frmMain::frmMain(Program& program, QWidget* parent)
    : QMainWindow(parent), program_(program), toggle_(program.settings(), *this) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    // CustomizeWindowHint replaces the default decorations by those listed. The maximize button is
    // not among them, as the layout has fixed positions.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(ui::pictureResource(QStringLiteral(":/images/vemro.svg"))));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    buildSchematic(client);
    // Both build calls must come before the loop below, which finds only labels that exist by
    // then. Labels that already have an action get the same filter installed again; Qt keeps it
    // once, so their action still runs once per double-click.
    buildStatusStrip(client);
    // Labels without a double-click action of their own keep double-clicks from their panel.
    for (QLabel* l : client->findChildren<QLabel*>()) l->installEventFilter(this);
    buildMenus();
    buildTimers();
    // The window's height includes the menu bar, so its height is added to keep the full client
    // height for the schematic. The menus must be built by now for the size hint to count them.
    resize(ui::twips(kClientWidth), ui::twips(kClientHeight) + menuBar()->sizeHint().height());

    program_.loadSettings(com_);
    Settings& settings = program_.settings();
    cycle_.emplace(settings, port_, program_.pump(), program_.log(), program_.logDirectory(), clock_, *this,
                   toggle_);
    // end_ is handed *cycle_, so cycle_ has to be constructed first.
    end_.emplace(settings, program_.log(), port_, *cycle_, *this);
    // Comes last: toggle_ holds this view since the initializer list, and only now do the
    // indicator, the menu action and the timers it can reach all exist.
    toggle_.switchOff();
}

frmMain::~frmMain() = default;

void frmMain::buildStatusStrip(QWidget* client) {
    const LabelLook indicatorText{12, true, false, false};
    ui::Panel* strip = panel(client, "pic_status", 0, 0, 13335, 495);
    strip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    strip->setLineWidth(1);
    place(strip, 0, 0, 13335, 495);  // again, now that the border sets the client area

    loggingIndicator_ = panel(strip, "pic_logging", 0, 0, 1695, 495);
    loggingIndicator_->setColor(kGreen);
    loggingIndicator_->hide();
    label(loggingIndicator_, "lbl_logging", QStringLiteral("Logging"), 360, 120, 975, 375, indicatorText);

    // Begins 15 twips before the logging panel's right edge at 1695, so the two indicators overlap
    // slightly instead of leaving a gap.
    faultIndicator_ = panel(strip, "pic_systemfehler", 1680, 0, 1935, 495);
    faultIndicator_->setColor(kRed);
    faultIndicator_->hide();
    label(faultIndicator_, "lbl_systemfehler", QStringLiteral("System Fehler"), 120, 120, 1695, 375, indicatorText);

    // 11400 + 1935 = 13335, the strip's width, so this indicator ends at the right edge. Unlike
    // the other two it is not hidden at the start: its colour carries the state.
    refreshIndicator_ = panel(strip, "pic_aktualisieren", 11400, 0, 1935, 495);
    refreshIndicator_->setColor(kRed);
    QLabel* refreshText =
        label(refreshIndicator_, "lbl_aktualisierung", QStringLiteral("Aktualisierung"), 120, 120, 1695, 375,
              indicatorText);
    // Panel and text are both registered, because eventFilter() swallows double-clicks on a label
    // without an action, and the panel would not react where the text covers it.
    onDoubleClick(refreshIndicator_, [this] { toggle_.toggle(); });
    onDoubleClick(refreshText, [this] { toggle_.toggle(); });
}

void frmMain::buildSchematic(QWidget* client) {
    const LabelLook whiteTitle{20.25, true, true, true};
    const LabelLook whiteText{9.75, false, true, false};
    const LabelLook text{9.75, false, false, false};
    const QString temperature = QStringLiteral("Tempratur:");

    // The pipes use the panels' coordinates and meet their edges: the heater spans 240 to 2535, so
    // Line1 starts at 2520, just under it, and ends at the tank's left edge, 5040. The panels are
    // created later and therefore stack above the pipe ends.
    pipe(client, "Line1", QLine(2520, 3240, 5040, 3240), kRed);
    pipe(client, "Line2", QLine(2520, 3960, 3360, 3960), kBlue);
    pipe(client, "Line3", QLine(4320, 3960, 5040, 3960), kBlue);
    pipe(client, "Line4", QLine(6720, 3240, 9240, 3240), kRed);
    pipe(client, "Line6", QLine(6720, 3960, 7560, 3960), kBlue);
    pipe(client, "Line5", QLine(8520, 3960, 9240, 3960), kBlue);

    ui::Panel* heater = panel(client, "pic_heizung", 240, 840, 2295, 3495);
    shape(heater, "shape_heizung", kRed);
    QLabel* heaterTitle = label(heater, "lbl_heizung", QStringLiteral("Heizung"), 0, 120, 2295, 495, whiteTitle);
    label(heater, "Label1", temperature, 240, 720, 975, 255, whiteText);
    label(heater, "lbl_tempbrenner", QString(), 1200, 720, 855, 255, whiteText);
    // The hook is tested at each double-click, not here, so it can be set after construction, and
    // an empty one makes the double-click do nothing. The panel and the menu entry pass false, the
    // title passes true.
    onDoubleClick(heater, [this] {
        if (hooks.openHeaterDialog) hooks.openHeaterDialog(false);
    });
    onDoubleClick(heaterTitle, [this] {
        if (hooks.openHeaterDialog) hooks.openHeaterDialog(true);
    });

    panel(client, "pic_pumpe1", 3360, 3480, 975, 975)->setPicture(QStringLiteral(":/images/pumpe1.svg"));

    ui::Panel* tank = panel(client, "pic_speicher", 5040, 2280, 1695, 2055);
    shape(tank, "shape_speicher", kYellow);
    QLabel* tankTitle =
        label(tank, "lbl_speicher", QStringLiteral("Speicher"), 0, 120, 1695, 495, {15.75, true, false, true});
    label(tank, "Label2", temperature, 120, 600, 975, 255, text);
    label(tank, "lbl_tempkessel", QString(), 1080, 600, 495, 255, text);
    const auto openStorage = [this] {
        if (hooks.openStorageDialog) hooks.openStorageDialog();
    };
    onDoubleClick(tank, openStorage);
    onDoubleClick(tankTitle, openStorage);

    panel(client, "pic_pumpe2", 7560, 3480, 975, 975)->setPicture(QStringLiteral(":/images/pumpe2.svg"));

    ui::Panel* room = panel(client, "pic_raum", 9240, 960, 3855, 3495);
    shape(room, "shape_raum", kGreen);
    QLabel* roomTitle =
        label(room, "lbl_raum", QStringLiteral("Raum"), 0, 120, 3855, 495, {20.25, true, false, true});
    label(room, "Label3", temperature, 360, 720, 975, 255, text);
    label(room, "lbl_tempraum", QString(), 1440, 720, 1215, 255, text);
    const auto openController = [this] {
        if (hooks.openControllerDialog) hooks.openControllerDialog();
    };
    onDoubleClick(room, openController);
    onDoubleClick(roomTitle, openController);

}

void frmMain::buildMenus() {
    // The window owns the action and `owner` only shows it. With the menu bar itself as owner, as
    // for mnu_einstellungen and mnu_info, the entry triggers directly instead of opening a menu.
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
    connect(action(programMenu, "mnu_temperaturverlauf", QStringLiteral("&Temperaturverlauf")),
            &QAction::triggered, this, [this] { chart_.show(); });
    separator(programMenu, "mnu_trennlinie1");
    connect(action(programMenu, "mnu_beenden", QStringLiteral("&Beenden")), &QAction::triggered, this,
            [this] { close(); });

    QMenu* hardwareMenu = menuBar()->addMenu(QStringLiteral("&Hardware"));
    hardwareMenu->setObjectName(QStringLiteral("mnu_hardware"));
    connect(action(hardwareMenu, "mnu_regler", QStringLiteral("&Regler")), &QAction::triggered, this, [this] {
        if (hooks.openControllerDialog) hooks.openControllerDialog();
    });
    connect(action(hardwareMenu, "mnu_heizungssteuerung", QStringLiteral("&Heizungsteuerung")),
            &QAction::triggered, this, [this] {
                if (hooks.openHeaterDialog) hooks.openHeaterDialog(false);
            });
    connect(action(hardwareMenu, "mnu_speicher", QStringLiteral("&Speicher")), &QAction::triggered, this, [this] {
        if (hooks.openStorageDialog) hooks.openStorageDialog();
    });
    separator(hardwareMenu, "mnu_trennlinie2");
    refreshAction_ = action(hardwareMenu, "mnu_aktualisieren", QStringLiteral("&Aktualisieren"));
    refreshAction_->setCheckable(true);
    // Qt flips the check before it emits triggered: a click on an unchecked entry arrives with
    // checked = true and is set back to false before the toggle runs. setChecked() does not emit
    // triggered, so neither this line's handler nor setRefreshChecked() starts it again.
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
    // Gets no interval and is not started here; applyReloadTimer() does both.
    reloadTimer_ = timer(this, "tmr_reload");
    connect(reloadTimer_, &QTimer::timeout, this, &frmMain::reloadTick);

    // QTimer repeats by default. The handler stops it at its first timeout, so each start turns
    // the indicator yellow once, 500 ms later. The fault timer below works the same way.
    flashTimer_ = timer(this, "tmr_aktualisierung");
    flashTimer_->setInterval(kIndicatorFlashMs);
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

// Registering a target again replaces its action. The map holds plain pointers, so a target has to
// live as long as its entry can be looked up.
void frmMain::onDoubleClick(QObject* target, std::function<void()> action) {
    doubleClicks_[target] = std::move(action);
    target->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return QMainWindow::eventFilter(watched, event);
    auto it = doubleClicks_.find(watched);
    // True swallows the event, so a label without an action does not pass the double-click on to
    // its panel; other widgets handle theirs as usual.
    if (it == doubleClicks_.end()) return qobject_cast<QLabel*>(watched) != nullptr;
    // While commands are disabled the double-click is still consumed, only without effect.
    if (commandsEnabled_) {
        // A copy: the action may open a modal window during which the map must stay untouched.
        const std::function<void()> action = it->second;
        action();
    }
    return true;
}

void frmMain::reloadTick() { cycle_->run(); }

// The search covers all nested children. An unknown name changes nothing and gives false, whereas
// caption() returns an empty string both for an unknown name and for an empty label.
bool frmMain::setCaption(const std::string& name, const std::string& text) {
    auto* l = findChild<QLabel*>(ui::fromCp1252(name));
    if (!l) return false;
    l->setText(ui::fromCp1252(text));
    return true;
}

std::string frmMain::caption(const std::string& name) const {
    const auto* l = findChild<QLabel*>(ui::fromCp1252(name));
    return l ? ui::toCp1252(l->text()) : std::string();
}

void frmMain::setRefreshIndicator(IndicatorColour colour) {
    switch (colour) {
        case IndicatorColour::Red: refreshIndicator_->setColor(kRed); break;
        case IndicatorColour::Green: refreshIndicator_->setColor(kGreen); break;
        case IndicatorColour::Yellow: refreshIndicator_->setColor(kYellow); break;
    }
}

void frmMain::setRefreshFlashTimer(bool on) {
    if (on) {
        flashTimer_->start();
    } else {
        flashTimer_->stop();
    }
}

void frmMain::showSystemFault() {
    faultIndicator_->show();
    // Starting a running timer begins its 500 ms anew: with faults at 0 and 300 ms the indicator
    // disappears at 800 ms, not at 500.
    faultTimer_->start();
}

void frmMain::setLoggingIndicatorVisible(bool visible) { loggingIndicator_->setVisible(visible); }

// Interval and switch are stored separately and combined in applyReloadTimer(), so callers may set
// them in either order.
void frmMain::setReloadInterval(int milliseconds) {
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
        // Also restarts a running timer, so after any change the next tick is a full interval
        // away.
        reloadTimer_->start(reloadInterval_);
    } else {
        reloadTimer_->stop();
        if (reloadInterval_ > 0) reloadTimer_->setInterval(reloadInterval_);
    }
}

bool frmMain::refreshChecked() const { return refreshAction_->isChecked(); }

void frmMain::setRefreshChecked(bool checked) { refreshAction_->setChecked(checked); }

MessageAnswer frmMain::showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) {
    return ui::showMessage(this, text, icon, buttons);
}

// The holder creates a chart window, not yet shown, when there is none, so samples collect before
// the user opens it. After the user closes the chart, the next sample starts a new one.
void frmMain::addChartSample(std::int16_t room, std::int16_t burner, std::int16_t tank) {
    chart_.addData(room, burner, tank);
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centres on the first show only, so a position the user chose later survives hiding and
    // showing.
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen()) {
        // move() sets the corner of the frame, title bar included, so the frame is centred rather
        // than the client area.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Disabling the menu bar does not reach the double-click targets, hence the separate flag that
// eventFilter() tests. Closing the window stays possible.
void frmMain::disableCommands() {
    commandsEnabled_ = false;
    menuBar()->setEnabled(false);
}

void frmMain::closeChart() { chart_.closeAll(); }

// Queued, so close() runs from the event loop once the caller has returned, not in the middle of
// its work.
void frmMain::closeLater() { QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection); }

void frmMain::endProgram() { emit programEnded(); }

std::string frmMain::pathText(const std::string& path) const {
    // `path` is read as UTF-8 and returned in Cp1252, the encoding in which this view also
    // exchanges captions.
    return ui::toCp1252(QString::fromStdString(path));
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (end_->requestClose()) {
        event->accept();
    } else {
        // Keeps the window open when the closing logic refuses. The menu entry, the title bar
        // button and closeLater() all end up here.
        event->ignore();
    }
}

}  // namespace vemro
