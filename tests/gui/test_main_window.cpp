// frmMain under the offscreen platform: its controls, menus, targets, refresh toggle, timers and closing.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "core/config/ProfileFile.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/RefreshToggle.h"
#include "gui/monitor/frmMain.h"
#include "support/ProgramTexts.h"
#include "support/TempDir.h"
#include "gui/toolkit/MessageBox.h"
#include "app/Program.h"
#include "gui/toolkit/Schematic.h"
#include "gui/toolkit/Twips.h"

using namespace vemro;

namespace {

// One message box as the hook received it, kept for later comparison.
struct Shown {
    std::string text;
    MessageIcon icon;
    MessageButtons buttons;
};

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255);

// Builds a small settings file with CR LF line ends. COM1 points to a file that does not exist in
// the test folder, so a polling cycle that really starts fails when it opens the port.
// quitQuestionHoldsTheTicks relies on that.
std::string settingsText(int refreshSeconds, bool logging, const std::string& logDir) {
    return "[Programm]\r\nCOMPort=1\r\nAkInterval=" + std::to_string(refreshSeconds) +
           "\r\nLogging=" + (logging ? "True" : "False") + "\r\nLogVerzeichnis=" + logDir +
           "\r\n[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\nAbfrage2=tempkessel\r\n"
           "[Regler]\r\nAdresse=2\r\nAbfrage1=tempraum\r\n[Schnittstellen]\r\nCOM1=" +
           logDir + "/no-device\r\n";
}

// A widget's rectangle relative to its parent's client area (inside the parent's border).
QRect clientGeometry(const QWidget* w) {
    QRect r = w->geometry();
    if (const auto* frame = qobject_cast<const QFrame*>(w->parentWidget())) {
        r.translate(-frame->contentsRect().topLeft());
    }
    return r;
}

}  // namespace

// Every test, and every row of a data table, gets a fresh folder, program state and window through
// init() and loses them in cleanup(). The window works on the Program, and the Program on the
// folder, so they are built in the order folder, program, window and torn down the other way
// round. Message boxes are caught by a hook and gathered in shown_, so a test can check what the
// user would have seen without a box blocking it.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // The declaration order matters: members are destroyed from last to first, so the window goes
    // before the program and the program before the folder.
    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<frmMain> window_;
    std::vector<Shown> shown_;
    // Given to Yes/No boxes only. No is the default, so a test must choose Yes on purpose to end
    // the program.
    MessageAnswer answer_ = MessageAnswer::No;

    // A fresh settings folder with its file, the program state and the loaded, shown main window.
    void load(int refreshSeconds = 5, bool logging = false) {
        window_.reset();
        program_.reset();
        dir_ = std::make_unique<test::TempDir>();
        dir_->write("Einstellungen.ini", settingsText(refreshSeconds, logging, dir_->str()));
        program_ = std::make_unique<Program>(dir_->str());
        window_ = std::make_unique<frmMain>(*program_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Message boxes go to shown_ and are answered with answer_.
    void hookMessages() {
        // Recording a box returns at once, without an event loop of its own. Boxes with only an OK
        // button are always answered with Ok, whatever answer_ says. The hook keeps a pointer to
        // this object, so cleanup() has to remove it.
        ui::setMessageHook([this](const std::string& text, MessageIcon icon, MessageButtons buttons) {
            shown_.push_back({text, icon, buttons});
            return buttons == MessageButtons::YesNo ? answer_ : MessageAnswer::Ok;
        });
    }

    // Searches everything below the window by object name, widgets as well as actions and timers.
    // A wrong name or type gives null, which most callers do not test for.
    template <typename T = QWidget>
    T* child(const char* name) const {
        return window_->findChild<T*>(QLatin1String(name));
    }
    ui::Panel* panel(const char* name) const { return child<ui::Panel>(name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QTimer* timer(const char* name) const { return child<QTimer>(name); }

private slots:
    void init() {
        shown_.clear();
        answer_ = MessageAnswer::No;
        // Hooked before loading, so a box that appears while the window starts is recorded too;
        // startState checks that there is none.
        hookMessages();
        load();
    }

    // A log dropped on the main window opens in a window of its own; the live chart stays unloaded.
    void aLogDroppedOnTheWindowOpens() {
        dir_->write("TempLog_24.12.2026_18_0_0.csv",
                    "Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n20;60;40\r\n");
        QMimeData data;
        data.setUrls(
            {QUrl::fromLocalFile(QString::fromStdString((dir_->path() / "TempLog_24.12.2026_18_0_0.csv").string()))});
        // A drop is normally preceded by an accepted drag-enter event, so both are sent, in that
        // order. They go straight to the window, without a real drag.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &drop);
        // The chart window need not be there when the drop event returns, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(window_->chart().pastWindows().size(), std::size_t{1}, 10000);
        QCOMPARE(window_->chart().pastWindows()[0]->windowTitle(), QStringLiteral("TempLog_24.12.2026_18_0_0.csv"));
        QVERIFY(!window_->chart().window());
        QVERIFY(shown_.empty());
    }

    void cleanup() {
        // The window goes while the hook is still in place, so a box raised during its destruction
        // would not block the run.
        window_.reset();
        program_.reset();
        // saveFailure can leave the folder read-only, and then its files could not be deleted. If
        // the folder is already gone, the call fails without effect.
        if (dir_) ::chmod(dir_->str().c_str(), 0755);
        dir_.reset();
        ui::setMessageHook({});
    }

    void window() {
        QCOMPARE(window_->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Vemro Control"));
        QVERIFY(!window_->windowIcon().isNull());
        QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window_->windowFlags() & Qt::WindowCloseButtonHint);
        // Sizable: no fixed size.
        QVERIFY(window_->minimumSize() != window_->maximumSize());
        QCOMPARE(window_->centralWidget()->size(), QSize(ui::twips(13335), ui::twips(4695)));
        const QPoint centre = window_->screen()->availableGeometry().center();
        // Halving odd sizes rounds, so the two centres may differ by a pixel in each direction.
        QVERIFY((window_->frameGeometry().center() - centre).manhattanLength() <= 2);
    }

    // Rectangles are left, top, width and height in twips within the parent's client area; an
    // empty parent means the central widget. In the status bar the fault panel starts at 1680, 15
    // twips before the logging panel ends, and the refresh panel ends flush with the bar: 11400 +
    // 1935 = 13335.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("twips");
        const auto row = [](const char* name, const char* parent, int l, int t, int w, int h) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << QRect(l, t, w, h);
        };
        row("pic_status", "", 0, 0, 13335, 495);
        row("pic_logging", "pic_status", 0, 0, 1695, 495);
        row("lbl_logging", "pic_logging", 360, 120, 975, 375);
        row("pic_systemfehler", "pic_status", 1680, 0, 1935, 495);
        row("lbl_systemfehler", "pic_systemfehler", 120, 120, 1695, 375);
        row("pic_aktualisieren", "pic_status", 11400, 0, 1935, 495);
        row("lbl_aktualisierung", "pic_aktualisieren", 120, 120, 1695, 375);
        row("pic_heizung", "", 240, 840, 2295, 3495);
        row("shape_heizung", "pic_heizung", 0, 0, 2295, 3495);
        row("lbl_heizung", "pic_heizung", 0, 120, 2295, 495);
        row("Label1", "pic_heizung", 240, 720, 975, 255);
        row("lbl_tempbrenner", "pic_heizung", 1200, 720, 855, 255);
        row("pic_pumpe1", "", 3360, 3480, 975, 975);
        row("pic_speicher", "", 5040, 2280, 1695, 2055);
        row("shape_speicher", "pic_speicher", 0, 0, 1695, 2055);
        row("lbl_speicher", "pic_speicher", 0, 120, 1695, 495);
        row("Label2", "pic_speicher", 120, 600, 975, 255);
        row("lbl_tempkessel", "pic_speicher", 1080, 600, 495, 255);
        row("pic_pumpe2", "", 7560, 3480, 975, 975);
        row("pic_raum", "", 9240, 960, 3855, 3495);
        row("shape_raum", "pic_raum", 0, 0, 3855, 3495);
        row("lbl_raum", "pic_raum", 0, 120, 3855, 495);
        row("Label3", "pic_raum", 360, 720, 975, 255);
        row("lbl_tempraum", "pic_raum", 1440, 720, 1215, 255);
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, twips);
        auto* w = window_->findChild<QWidget*>(name);
        QVERIFY(w);
        QWidget* expectedParent = parent.isEmpty() ? window_->centralWidget() : window_->findChild<QWidget*>(parent);
        QCOMPARE(w->parentWidget(), expectedParent);
        // Both sides leave out the parent's border: the table has never included it, and
        // clientGeometry takes it off the real position.
        QCOMPARE(clientGeometry(w), ui::twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    }

    // The three value labels are empty here because no sample has been shown yet. Point sizes such
    // as 20.25 are not whole, so they are compared as double.
    void labels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("white");
        QTest::addColumn<bool>("centred");
        const auto row = [](const char* name, const char* text, double points, bool bold, bool white, bool centred) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text) << points << bold << white
                                << centred;
        };
        row("lbl_logging", "Logging", 12, true, false, false);
        row("lbl_systemfehler", "System Fehler", 12, true, false, false);
        row("lbl_aktualisierung", "Aktualisierung", 12, true, false, false);
        row("lbl_heizung", "Heizung", 20.25, true, true, true);
        row("Label1", "Tempratur:", 9.75, false, true, false);
        row("lbl_tempbrenner", "", 9.75, false, true, false);
        row("lbl_speicher", "Speicher", 15.75, true, false, true);
        row("Label2", "Tempratur:", 9.75, false, false, false);
        row("lbl_tempkessel", "", 9.75, false, false, false);
        row("lbl_raum", "Raum", 20.25, true, false, true);
        row("Label3", "Tempratur:", 9.75, false, false, false);
        row("lbl_tempraum", "", 9.75, false, false, false);
    }

    void labels() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(bool, white);
        QFETCH(bool, centred);
        auto* l = window_->findChild<QLabel*>(name);
        QVERIFY(l);
        QCOMPARE(l->text(), text);
        QCOMPARE(l->font().family(), QStringLiteral("Arial"));
        QCOMPARE(l->font().pointSizeF(), points);
        QCOMPARE(l->font().bold(), bold);
        // Compares two truth values: a label marked false may have any colour except white.
        QCOMPARE(l->palette().color(QPalette::WindowText) == QColor(Qt::white), white);
        QCOMPARE(bool(l->alignment() & Qt::AlignHCenter), centred);
        // Transparent: the panel and its shape show through.
        QVERIFY(!l->autoFillBackground());
        QVERIFY(!l->isHidden());
    }

    void colours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("visible");
        QTest::newRow("refresh indicator red") << "pic_aktualisieren" << kRed << true;
        QTest::newRow("logging indicator hidden") << "pic_logging" << kGreen << false;
        QTest::newRow("fault indicator hidden") << "pic_systemfehler" << kRed << false;
        QTest::newRow("heater shape") << "shape_heizung" << kRed << true;
        QTest::newRow("tank shape") << "shape_speicher" << kYellow << true;
        QTest::newRow("room shape") << "shape_raum" << kGreen << true;
    }

    // The table mixes two kinds of widget that both have a colour, the rounded shapes and the
    // panels, and the cast tells them apart.
    void colours() {
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        QFETCH(bool, visible);
        auto* w = window_->findChild<QWidget*>(name);
        QVERIFY(w);
        if (auto* shape = qobject_cast<ui::RoundedShape*>(w)) {
            QCOMPARE(shape->color(), colour);
            // Behind the labels of its panel.
            QCOMPARE(w->parentWidget()->children().indexOf(w), 0);
        } else {
            QCOMPARE(qobject_cast<ui::Panel*>(w)->color(), colour);
        }
        QCOMPARE(w->isVisible(), visible);
    }

    // Nothing runs after loading: polling waits for the user to switch it on, and the two
    // indicator timers wait for something to indicate.
    void startState() {
        QVERIFY(panel("pic_status")->frameShape() != QFrame::NoFrame);
        for (const char* name : {"pic_logging", "pic_systemfehler", "pic_aktualisieren", "pic_heizung", "pic_speicher",
                                 "pic_raum", "pic_pumpe1", "pic_pumpe2"}) {
            QCOMPARE(panel(name)->frameShape(), QFrame::NoFrame);
        }
        QVERIFY(!timer("tmr_reload")->isActive());
        for (const char* name : {"tmr_aktualisierung", "tmr_systemfehler"}) {
            QVERIFY(!timer(name)->isActive());
            QCOMPARE(timer(name)->interval(), 500);
        }
        QVERIFY(action("mnu_aktualisieren")->isCheckable());
        QVERIFY(!action("mnu_aktualisieren")->isChecked());
        QCOMPARE(window_->pollingCycle().missedAnswers(), 0);
        QVERIFY(shown_.empty());
    }

    // The red line runs above at 3240 and the blue one below at 3960. The pumps interrupt the blue
    // line: pic_pumpe1 covers 3360 to 4335, so Line2 ends at 3360 and Line3 goes on from 4320, a
    // little under the pump's edge. Line6 lies to the left of pic_pumpe2 and Line5 to its right.
    void pipes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QLine>("twips");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("Line1") << "Line1" << QLine(2520, 3240, 5040, 3240) << kRed;
        QTest::newRow("Line2") << "Line2" << QLine(2520, 3960, 3360, 3960) << kBlue;
        QTest::newRow("Line3") << "Line3" << QLine(4320, 3960, 5040, 3960) << kBlue;
        QTest::newRow("Line4") << "Line4" << QLine(6720, 3240, 9240, 3240) << kRed;
        QTest::newRow("Line6") << "Line6" << QLine(6720, 3960, 7560, 3960) << kBlue;
        QTest::newRow("Line5") << "Line5" << QLine(8520, 3960, 9240, 3960) << kBlue;
    }

    void pipes() {
        QFETCH(QString, name);
        QFETCH(QLine, twips);
        QFETCH(QColor, colour);
        auto* line = window_->findChild<ui::Pipe*>(name);
        QVERIFY(line);
        QCOMPARE(line->parentWidget(), window_->centralWidget());
        QCOMPARE(line->twipsLine(), twips);
        QCOMPARE(line->lineWidth(), 5);
        QCOMPARE(line->color(), colour);
        // Drawn: the middle of the pipe and the rows two pixels above and below carry its colour,
        // three pixels off it the window's background shows.
        const QImage image = window_->centralWidget()->grab().toImage();
        // For Line1 the middle is (2520 + 5040) / 2 = 3780 at height 3240, above the pump that
        // starts at 3480, so no panel covers the tested point.
        const QPoint middle(ui::twips((twips.x1() + twips.x2()) / 2), ui::twips(twips.y1()));
        // A width of 5 covers the offsets -2 to 2 around the centre row, so 2 must still be
        // coloured and 3 must not.
        for (int dy : {-2, 0, 2}) QCOMPARE(image.pixelColor(middle + QPoint(0, dy)), colour);
        for (int dy : {-3, 3}) QVERIFY(image.pixelColor(middle + QPoint(0, dy)) != colour);
    }

    void menus() {
        // Joins object name and text into one string, so that a single list comparison covers
        // names, captions and order. A separator has no text and ends in "=".
        const auto names = [](const QList<QAction*>& actions) {
            QStringList list;
            for (QAction* a : actions) list << a->objectName() + "=" + a->text();
            return list;
        };
        const QList<QAction*> bar = window_->menuBar()->actions();
        QCOMPARE(bar.size(), 4);
        QCOMPARE(bar[0]->text(), QStringLiteral("&Programm"));
        QCOMPARE(bar[1]->text(), QStringLiteral("&Hardware"));
        QCOMPARE(names({bar[2], bar[3]}), QStringList({"mnu_einstellungen=&Einstellungen", "mnu_info=&Info"}));
        // These two entries act directly when chosen; they have no submenu.
        QVERIFY(!bar[2]->menu() && !bar[3]->menu());
        QCOMPARE(names(bar[0]->menu()->actions()),
                 QStringList({"mnu_temperaturverlauf=&Temperaturverlauf",
                              QStringLiteral("mnu_verlaufoeffnen=&Verlauf \u00f6ffnen\u2026"),
                              "mnu_trennlinie1=", "mnu_beenden=&Beenden"}));
        QCOMPARE(names(bar[1]->menu()->actions()),
                 QStringList({"mnu_regler=&Regler", "mnu_heizungssteuerung=&Heizungsteuerung", "mnu_speicher=&Speicher",
                              "mnu_trennlinie2=", "mnu_aktualisieren=&Aktualisieren"}));
        QVERIFY(action("mnu_trennlinie1")->isSeparator());
        QVERIFY(action("mnu_trennlinie2")->isSeparator());
    }

    // What each menu item and double-click target opens; "" means nothing happens.
    void targets_data() {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opens");
        const auto click = [](const char* name, const char* opens) {
            QTest::newRow(qPrintable(QStringLiteral("double-click %1").arg(name))) << true << name << opens;
        };
        const auto menu = [](const char* name, const char* opens) {
            QTest::newRow(qPrintable(QStringLiteral("menu %1").arg(name))) << false << name << opens;
        };
        // The same picture opens the heater dialog in two ways: the panel modeless, its title
        // label modal.
        click("pic_heizung", "heater modeless");
        click("lbl_heizung", "heater modal");
        click("pic_raum", "controller");
        click("lbl_raum", "controller");
        click("pic_speicher", "storage");
        click("lbl_speicher", "storage");
        click("pic_aktualisieren", "toggle");
        click("lbl_aktualisierung", "toggle");
        // These labels lie on panels that do react. A double-click on one of them must end there
        // and must not be passed on to the panel below.
        for (const char* quiet : {"Label1", "lbl_tempbrenner", "Label2", "lbl_tempkessel", "Label3", "lbl_tempraum",
                                  "pic_pumpe1", "pic_pumpe2", "pic_status"}) {
            click(quiet, "");
        }
        menu("mnu_temperaturverlauf", "chart");
        menu("mnu_regler", "controller");
        menu("mnu_heizungssteuerung", "heater modeless");
        menu("mnu_speicher", "storage");
        menu("mnu_aktualisieren", "toggle");
        menu("mnu_einstellungen", "settings");
        menu("mnu_info", "info");
    }

    // The hooks replace the dialogs with notes in a list, so nothing opens that would have to be
    // closed again. Comparing the whole list also catches a click that sets off two targets at
    // once.
    void targets() {
        QFETCH(bool, doubleClick);
        QFETCH(QString, name);
        QFETCH(QString, opens);
        QStringList opened;
        window_->hooks.openHeaterDialog = [&](bool modal) { opened << (modal ? "heater modal" : "heater modeless"); };
        window_->hooks.openControllerDialog = [&] { opened << "controller"; };
        window_->hooks.openStorageDialog = [&] { opened << "storage"; };
        window_->hooks.openSettingsDialog = [&] { opened << "settings"; };
        window_->hooks.openInfoWindow = [&] { opened << "info"; };

        if (doubleClick) {
            auto* w = window_->findChild<QWidget*>(name);
            QVERIFY(w);
            // A panel is hit near its corner, clear of its labels (its shape lets the click through);
            // a label in its middle. The click goes through the window, as a real one would.
            const QPoint local = qobject_cast<QLabel*>(w) ? w->rect().center() : QPoint(3, 3);
            QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {}, w->mapTo(window_.get(), local));
        } else {
            QAction* a = action(name.toLatin1().constData());
            QVERIFY(a);
            a->trigger();
        }
        // Toggle and chart have no hook in this test; they are recognised by the state they leave
        // behind.
        if (action("mnu_aktualisieren")->isChecked()) opened << "toggle";
        if (window_->chart().window() && window_->chart().window()->isVisible()) opened << "chart";
        QCOMPARE(opened, opens.isEmpty() ? QStringList() : QStringList(opens));
    }

    // The timer counts in milliseconds, so 32 s becomes 32000 and 33 s becomes 33000; the largest
    // interval accepted lies between the two. The first row has logging on, which makes no
    // difference when there is no refresh time.
    void refreshToggle_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<bool>("on");
        QTest::newRow("no refresh time") << 0 << true << false;
        QTest::newRow("5 s with logging") << 5 << true << true;
        QTest::newRow("5 s without logging") << 5 << false << true;
        QTest::newRow("32 s, the longest") << 32 << false << true;
        QTest::newRow("33 s does not fit") << 33 << false << false;
    }

    void refreshToggle() {
        QFETCH(int, seconds);
        QFETCH(bool, logging);
        QFETCH(bool, on);
        // Replaces the window from init(), so pointers to actions and timers must be fetched after
        // this line.
        load(seconds, logging);
        QAction* menuItem = action("mnu_aktualisieren");
        QTimer* reload = timer("tmr_reload");

        menuItem->trigger();
        if (!on) {
            QCOMPARE(shown_.size(), std::size_t(1));
            QCOMPARE(shown_[0].text, std::string(kRefreshTimeReminder));
            QCOMPARE(shown_[0].icon, MessageIcon::None);
            QCOMPARE(shown_[0].buttons, MessageButtons::Ok);
            // Triggering a checkable action checks it first. When the start is refused, the
            // program has to take the check mark away again.
            QVERIFY(!menuItem->isChecked());
            QVERIFY(!reload->isActive());
            QCOMPARE(panel("pic_aktualisieren")->color(), kRed);
            return;
        }
        QVERIFY(shown_.empty());
        QVERIFY(menuItem->isChecked());
        QCOMPARE(panel("pic_aktualisieren")->color(), kGreen);
        // The logging indicator follows the setting, but only while refreshing is on; switching
        // off below hides it in either case.
        QCOMPARE(panel("pic_logging")->isVisible(), logging);
        QVERIFY(reload->isActive());
        QCOMPARE(reload->interval(), seconds * 1000);

        // And off again from the indicator: red, logging hidden, no ticks, unchecked.
        QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                           panel("pic_aktualisieren")->mapTo(window_.get(), QPoint(3, 3)));
        QVERIFY(!menuItem->isChecked());
        QCOMPARE(panel("pic_aktualisieren")->color(), kRed);
        QVERIFY(!panel("pic_logging")->isVisible());
        QVERIFY(!reload->isActive());
    }

    // The refresh flash needs its timer started separately, whereas showSystemFault shows the
    // panel and starts its timer itself.
    void indicatorTimers() {
        window_->setRefreshIndicator(IndicatorColour::Green);
        window_->setRefreshFlashTimer(true);
        window_->showSystemFault();
        QVERIFY(panel("pic_systemfehler")->isVisible());
        QVERIFY(timer("tmr_aktualisierung")->isActive());
        QVERIFY(timer("tmr_systemfehler")->isActive());
        // The timers are set to 500 ms. The limit of 10 s only gives a slow machine room and does
        // not lengthen a normal run.
        QTRY_COMPARE_WITH_TIMEOUT(panel("pic_aktualisieren")->color(), kYellow, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel("pic_systemfehler")->isVisible(), 10000);
        // Both switch themselves off after their one tick.
        QVERIFY(!timer("tmr_aktualisierung")->isActive());
        QVERIFY(!timer("tmr_systemfehler")->isActive());
    }

    // Value 0 belongs to the room label and value 2 to the tank label.
    void captions() {
        Sample sample;
        sample.values[0] = seriesValue("21");
        window_->showSample(sample);
        QCOMPARE(child<QLabel>("lbl_tempraum")->text(), QStringLiteral("21"));
        // Windows-1252 at the boundary, and text that looks like markup stays text; a missing value
        // leaves its label as it was.
        sample.values[0].missing = true;
        // Split because "C" is a hex digit and would otherwise become part of the escape.
        sample.values[2] = seriesValue("<b>\xB0"
                                       "C");
        window_->showSample(sample);
        QCOMPARE(child<QLabel>("lbl_tempkessel")->text(), QString::fromUtf8("<b>\u00B0C"));
        QCOMPARE(child<QLabel>("lbl_tempraum")->text(), QStringLiteral("21"));
    }

    void closing_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("yes");
        QTest::newRow("close box, No") << false << false;
        QTest::newRow("close box, Yes") << false << true;
        QTest::newRow("Beenden, No") << true << false;
        QTest::newRow("Beenden, Yes") << true << true;
    }

    // Sets up everything that closing has to deal with: running timer, open log and settings
    // changed in memory only. Both answers can then be told apart by all three.
    void closing() {
        QFETCH(bool, fromMenu);
        QFETCH(bool, yes);
        action("mnu_aktualisieren")->trigger();
        QVERIFY(action("mnu_aktualisieren")->isChecked());
        Settings& settings = program_->settings();
        settings.ComPortNumber = 3;
        settings.RefreshSeconds = 7;
        settings.LoggingEnabled = true;
        QVERIFY(StartLog(program_->log(), dir_->str(), SystemClock()));
        // The changed values are not in the file yet; this copy shows later that No writes
        // nothing.
        const std::string before = dir_->read("Einstellungen.ini");
        QSignalSpy ended(window_.get(), &frmMain::programEnded);
        answer_ = yes ? MessageAnswer::Yes : MessageAnswer::No;

        if (fromMenu) {
            action("mnu_beenden")->trigger();
        } else {
            window_->close();
        }
        QCOMPARE(shown_.size(), std::size_t(1));
        QCOMPARE(shown_[0].text, test::kQuitQuestionText);
        QCOMPARE(shown_[0].icon, MessageIcon::Question);
        QCOMPARE(shown_[0].buttons, MessageButtons::YesNo);

        // After No the program carries on as if nobody had asked: window, timer and log are
        // untouched.
        if (!yes) {
            QVERIFY(window_->isVisible());
            QCOMPARE(ended.count(), 0);
            QVERIFY(action("mnu_aktualisieren")->isChecked());
            QVERIFY(timer("tmr_reload")->isActive());
            QVERIFY(program_->log().open);
            QCOMPARE(dir_->read("Einstellungen.ini"), before);
            return;
        }
        // After Yes the log is closed, the changed settings reach the file, and programEnded is
        // emitted exactly once.
        QVERIFY(!window_->isVisible());
        QCOMPARE(ended.count(), 1);
        QVERIFY(!program_->log().open);
        QCOMPARE(ReadIni(dir_->str(), "Einstellungen", "Programm", "COMPort"), std::string("3"));
        QCOMPARE(ReadIni(dir_->str(), "Einstellungen", "Programm", "AkInterval"), std::string("7"));
        QCOMPARE(ReadIni(dir_->str(), "Einstellungen", "Programm", "Logging"), std::string("True"));
        // The rest of the file is kept.
        QCOMPARE(ReadIni(dir_->str(), "Einstellungen", "Regler", "Abfrage1"), std::string("tempraum"));
    }

    // The real question box runs its own event loop, in which tmr_reload goes on ticking. A tick that
    // falls due while it is open must not start a cycle (here one that would fail at the port and put
    // its box inside the question); on "Nein" refreshing goes on as before.
    void quitQuestionHoldsTheTicks_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Ja") << true;
        QTest::newRow("Nein") << false;
    }

    void quitQuestionHoldsTheTicks() {
        QFETCH(bool, yes);
        // One second is the shortest whole refresh time, so a tick falls due soon after the
        // question opens.
        load(1);
        action("mnu_aktualisieren")->trigger();
        QSignalSpy ticks(timer("tmr_reload"), &QTimer::timeout);
        QSignalSpy ended(window_.get(), &frmMain::programEnded);
        // Without the hook a real QMessageBox opens. Its event loop is what lets tmr_reload tick
        // during the question.
        ui::setMessageHook({});
        QStringList boxes;
        QTimer user;
        // Plays the user. close() below does not return until the box is answered, so the answer
        // has to come from a timer that runs inside the box's own event loop.
        connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // Any other box means that a tick started a cycle. It is noted and clicked away, as
            // the test would otherwise hang behind it.
            if (box->text() != QString::fromStdString(test::kQuitQuestionText)) {
                boxes << box->text();
                box->buttons().first()->click();
                return;
            }
            // Answered once a tick has fallen due while the question was open.
            if (ticks.isEmpty()) return;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == (yes ? QStringLiteral("Ja") : QStringLiteral("Nein"))) b->click();
        });
        user.start(20);
        window_->close();
        user.stop();
        // Back in place before reloadTick(), whose message would otherwise open a real box with
        // nobody to answer it.
        hookMessages();

        // Makes sure that the situation really arose: without a tick during the question the
        // remaining checks would prove nothing.
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(boxes, QStringList());
        QCOMPARE(ended.count(), yes ? 1 : 0);
        QCOMPARE(window_->isVisible(), !yes);
        QCOMPARE(timer("tmr_reload")->isActive(), !yes);
        if (!yes) {
            // the next tick polls again (and fails at the port, which has no device here)
            window_->reloadTick();
            QCOMPARE(shown_.size(), std::size_t(1));
            QCOMPARE(shown_[0].text, std::string(kPortFailedMessage));
        }
    }

    void saveFailure_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only file") << "file";
        QTest::newRow("read-only folder") << "folder";
        QTest::newRow("folder gone") << "gone";
    }

    // Makes saving impossible in three ways and expects the same result each time: a warning that
    // names the file, and an end to the program nevertheless.
    void saveFailure() {
        QFETCH(QString, cause);
        const std::string path = dir_->str() + "/Einstellungen.ini";
        if (cause == "file") {
            QCOMPARE(::chmod(path.c_str(), 0444), 0);
        } else if (cause == "folder") {
            // File permissions do not stop the superuser, so this case cannot be produced under
            // that account.
            if (::geteuid() == 0) QSKIP("the superuser writes into read-only folders");
            QCOMPARE(::chmod(dir_->str().c_str(), 0555), 0);
        } else {
            std::filesystem::remove_all(dir_->path());
        }
        QSignalSpy ended(window_.get(), &frmMain::programEnded);
        answer_ = MessageAnswer::Yes;
        // close() returns true only if the window accepted the close event, so the failed save
        // must not keep it open.
        QVERIFY(window_->close());

        // The quit question comes first and the warning second, since saving is tried only after
        // Yes.
        QCOMPARE(shown_.size(), std::size_t(2));
        // The path with the system's separators only: here "/" everywhere.
        QCOMPARE(shown_[1].text, "Die Einstellungen konnten nicht gespeichert werden.\r" + path);
        QCOMPARE(shown_[1].icon, MessageIcon::Warning);
        QCOMPARE(shown_[1].buttons, MessageButtons::Ok);
        // The program ends all the same.
        QCOMPARE(ended.count(), 1);
        QVERIFY(!window_->isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
