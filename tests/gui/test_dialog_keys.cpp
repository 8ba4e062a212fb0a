// The keys of every dialog under the offscreen platform, as real key events on the real widgets: no
// default button, Enter does nothing in a control and clicks a focused button, as Space does, and
// Escape is the close box.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "app/frmInfo.h"
#include "gui/config/frmEinstellungen.h"
#include "gui/modules/frmHeizung.h"
#include "gui/modules/frmModuleDialog.h"
#include "gui/modules/frmRegler.h"
#include "gui/modules/frmSpeicher.h"
#include "support/DialogHarness.h"
#include "support/Fakes.h"

using namespace vemro;

namespace {

// One dialog of the program, loaded and shown, with what it works on.
class OpenDialog {
public:
    // `which` must be "settings", "info", "heater", "controller" or "storage". Any other name
    // reaches the module branch with no dialog made.
    explicit OpenDialog(const QString& which) {
        // The starting values that untouched() compares with later. A test that applies entries
        // has to use others, as the 7 seconds and COM3 in settingsEntriesSurviveEnter() are.
        settings_.RefreshSeconds = 9;
        settings_.ComPortNumber = 4;
        settings_.PortSettings = "19200,N,8,1";
        if (which == "settings") {
            // The callback notes the interval in milliseconds instead of starting a timer. It
            // captures `this`, so the object must stay where it is, which the deleted copy
            // operations ensure.
            settingsDialog_ = std::make_unique<frmEinstellungen>(settings_, settingsPort_,
                                                                 [this](int ms) { intervals_.push_back(ms); });
            dialog_ = settingsDialog_.get();
        } else if (which == "info") {
            info_ = std::make_unique<frmInfo>(settings_);
            dialog_ = info_.get();
        } else {
            frmModuleDialog* d = nullptr;
            if (which == "heater") d = new frmHeizung(h_.settings, h_.shared, h_.pump, h_.ctrlKeys);
            if (which == "controller") d = new frmRegler(h_.settings, h_.shared, h_.pump, h_.ctrlKeys);
            if (which == "storage") d = new frmSpeicher(h_.settings, h_.shared, h_.pump);
            d->openDialog(false);
            module_ = d;
            dialog_ = d;
            // Opening a module dialog already sends its queries. Counting after that lets the
            // later checks notice a single further message.
            sentAfterReading_ = h_.port.messages.size();
        }
        dialog_->show();
        dialog_->activateWindow();
        // Key events need a focused control, and focus needs an active window. The result is kept
        // so that a test can stop at once with active() instead of failing later in a confusing
        // way.
        active_ = QTest::qWaitForWindowActive(dialog_);
    }
    // A module dialog may have deleted itself after closing. The QPointer is null then and the
    // delete does nothing; otherwise the dialog goes here, before the harness members it works
    // with are destroyed.
    ~OpenDialog() { delete module_.data(); }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

    QDialog* dialog() const { return dialog_; }
    // The dialog is the active window, so its controls take the focus.
    bool active() const { return active_; }
    QWidget* control(const QString& name) const { return dialog_->findChild<QWidget*>(name); }
    // Gives `w` the focus and sends the focused widget (a combo box's text field takes the focus for
    // its box) a key press and release, as the keyboard does; false when `w` did not take the focus.
    [[nodiscard]] static bool press(QWidget* w, Qt::Key key) {
        // The focus is given as the Tab key gives it, since some widgets react to the reason, for
        // example by selecting their text.
        w->setFocus(Qt::TabFocusReason);
        QWidget* focused = QApplication::focusWidget();
        if (!focused || (focused != w && !w->isAncestorOf(focused))) return false;
        // The keypad's Enter differs from Return in its key code and carries the keypad modifier,
        // so it is sent with both.
        QTest::keyClick(focused, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        return true;
    }

    // Still open, nothing applied, sent or shown.
    bool untouched() const {
        const bool open = module_ ? !module_->closing() && module_->isVisible() : dialog_->isVisible();
        return open && intervals_.empty() && settings_.RefreshSeconds == 9 && settings_.ComPortNumber == 4 &&
               h_.messages.empty() && h_.port.messages.size() == sentAfterReading_;
    }
    // Closed without applying, sending or showing anything.
    bool closedUntouched() const {
        const bool closed = module_ ? module_.isNull() || module_->closing() : !dialog_->isVisible();
        return closed && intervals_.empty() && settings_.RefreshSeconds == 9 && h_.messages.empty() &&
               h_.port.messages.size() == sentAfterReading_;
    }
    const std::vector<int>& intervals() const { return intervals_; }
    Settings& settings() { return settings_; }

private:
    test::DialogHarness h_;
    // Used by the settings and info dialogs; the module dialogs work on the settings inside `h_`.
    // The port chain below is built in order of declaration, from pump to port to shared port, and
    // must keep that order.
    Settings settings_;
    test::CountingPump pump_;
    test::ScriptedPort com_{pump_};
    SharedPort settingsPort_{com_};
    // One entry for each time the settings dialog reports an interval, so an empty list means that
    // nothing was applied.
    std::vector<int> intervals_;
    std::unique_ptr<frmEinstellungen> settingsDialog_;
    std::unique_ptr<frmInfo> info_;
    QPointer<frmModuleDialog> module_;
    // Does not own the dialog: it points to the same object as one of the three members above.
    QDialog* dialog_ = nullptr;
    // Stays 0 for the settings and info dialogs, for which the harness port must then have no
    // messages at all.
    std::size_t sentAfterReading_ = 0;
    bool active_ = false;
};

// The info dialog is not listed, because noButtonIsADefault() demands at least one push button.
const char* const kDialogsWithButtons[] = {"settings", "heater", "controller", "storage"};

// `dialog` is a name OpenDialog knows and `control` an object name in it, while `what` merely
// makes the row title readable.
struct KeyRow {
    const char* dialog;
    const char* what;
    const char* control;
};

// The columns which, control and key, and a row for each control with each key.
void keyRows(std::initializer_list<KeyRow> rows, std::initializer_list<Qt::Key> keys) {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("control");
    // The key travels as a plain int and is cast back to Qt::Key by the tests. QFETCH must name
    // the same type as the column.
    QTest::addColumn<int>("key");
    // Rows are the product of both lists: eight controls with two keys give 16 rows, six buttons
    // with three keys give 18.
    for (Qt::Key key : keys) {
        const char* k = key == Qt::Key_Return ? "Return" : key == Qt::Key_Enter ? "keypad Enter" : "Space";
        for (const KeyRow& r : rows)
            QTest::addRow("%s, %s, %s", r.dialog, r.what, k) << r.dialog << r.control << int(key);
    }
}

// A spy on the clicks of every button of `dialog` but `except`.
std::vector<std::unique_ptr<QSignalSpy>> clickSpies(QDialog* dialog, QAbstractButton* except = nullptr) {
    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers. Check boxes and
    // option buttons are abstract buttons too and get a spy like the push buttons.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b != except) spies.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
    return spies;
}

}  // namespace

class TestDialogKeys : public QObject {
    Q_OBJECT

private slots:
    void noButtonIsADefault_data() {
        QTest::addColumn<QString>("which");
        for (const char* which : kDialogsWithButtons) QTest::newRow(which) << which;
    }

    void noButtonIsADefault() {
        QFETCH(QString, which);
        OpenDialog d(which);
        const QList<QPushButton*> buttons = d.dialog()->findChildren<QPushButton*>();
        // With no buttons the loop below would pass without having checked anything.
        QVERIFY(!buttons.isEmpty());
        for (QPushButton* b : buttons) {
            QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
            // Qt turns autoDefault on for push buttons inside a QDialog, and such a button can
            // take Enter from a field. Testing isDefault() alone would miss it.
            QVERIFY2(!b->autoDefault(), qPrintable(b->objectName()));
        }
    }

    void enterInAControlDoesNothing_data() {
        keyRows({{"settings", "interval", "txt_reloadtime"},
                 {"settings", "port list", "cmb_comports"},
                 {"settings", "logging box", "chk_logging"},
                 {"heater", "field", "txt_einstellung_3"},
                 {"heater", "option", "opt_start"},
                 {"controller", "field", "txt_einstellung_1"},
                 {"controller", "type box", "chk_pregler"},
                 {"storage", "field", "txt_einstellung_1"}},
                {Qt::Key_Return, Qt::Key_Enter});
    }

    void enterInAControlDoesNothing() {
        QFETCH(QString, which);
        QFETCH(QString, control);
        QFETCH(int, key);
        OpenDialog d(which);
        QVERIFY(d.active());
        QWidget* w = d.control(control);
        QVERIFY(w);
        // The spies catch what untouched() cannot see: a box or option toggled by Enter changes
        // neither the settings nor the port, but it does emit clicked.
        const auto clicks = clickSpies(d.dialog());
        QVERIFY(OpenDialog::press(w, Qt::Key(key)));
        QVERIFY(d.untouched());
        for (const auto& spy : clicks) QCOMPARE(spy->count(), 0);
    }

    void enterOrSpaceOnAFocusedButtonClicksIt_data() {
        keyRows({{"settings", "OK", "cmd_ok"},
                 {"settings", "Abbrechen", "cmd_abbrechen"},
                 {"heater", "OK", "cmd_ok"},
                 {"heater", "Heizung starten", "cmd_anlauf"},
                 {"controller", "OK", "cmd_ok"},
                 {"storage", "Abbrechen", "cmd_abbrechen"}},
                {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space});
    }

    void enterOrSpaceOnAFocusedButtonClicksIt() {
        QFETCH(QString, which);
        QFETCH(QString, control);
        QFETCH(int, key);
        OpenDialog d(which);
        QVERIFY(d.active());
        auto* target = d.dialog()->findChild<QPushButton*>(control);
        QVERIFY(target);
        QSignalSpy clicked(target, &QAbstractButton::clicked);
        const auto others = clickSpies(d.dialog(), target);
        QVERIFY(OpenDialog::press(target, Qt::Key(key)));
        // Exactly one click is required, so a key handled by both the button and the dialog would
        // fail as well.
        QCOMPARE(clicked.count(), 1);
        for (const auto& spy : others) QCOMPARE(spy->count(), 0);
    }

    // Escape is the close box: nothing is applied, sent or shown, from whichever control has the focus.
    void escapeIsTheCloseBox_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("control");
        QTest::newRow("settings, port list") << "settings"
                                             << "cmb_comports";
        QTest::newRow("settings, interval") << "settings"
                                            << "txt_reloadtime";
        QTest::newRow("settings, OK") << "settings"
                                      << "cmd_ok";
        QTest::newRow("heater, field") << "heater"
                                       << "txt_einstellung_0";
        QTest::newRow("heater, OK") << "heater"
                                    << "cmd_ok";
        QTest::newRow("controller, type box") << "controller"
                                              << "chk_zpregler";
        QTest::newRow("storage, field") << "storage"
                                        << "txt_einstellung_0";
        QTest::newRow("info") << "info"
                              << "";
    }

    void escapeIsTheCloseBox() {
        QFETCH(QString, which);
        QFETCH(QString, control);
        OpenDialog d(which);
        QVERIFY(d.active());
        // An empty name stands for the dialog itself, which then takes the focus and the Escape
        // key.
        QWidget* w = control.isEmpty() ? d.dialog() : d.control(control);
        QVERIFY(w);
        QVERIFY(OpenDialog::press(w, Qt::Key_Escape));
        QVERIFY(d.closedUntouched());
    }

    // The user picks a port, types the interval, changes the logging box with Space and presses Enter:
    // every entry is still there, and Space on OK applies them all.
    void settingsEntriesSurviveEnter() {
        OpenDialog d("settings");
        QVERIFY(d.active());
        QWidget* port = d.control("cmb_comports");
        QVERIFY(OpenDialog::press(port, Qt::Key_End));
        // The typing goes to whatever has the focus, because within the combo box that is its text
        // field and not `port`.
        QTest::keyClicks(QApplication::focusWidget(), "COM3");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto* interval = qobject_cast<QLineEdit*>(d.control("txt_reloadtime"));
        interval->setFocus(Qt::TabFocusReason);
        // Selecting the old interval lets the typed 7 replace it instead of being added to its
        // digits.
        interval->selectAll();
        QTest::keyClicks(interval, "7");
        QTest::keyClick(interval, Qt::Key_Return);
        QWidget* logging = d.control("chk_logging");
        QVERIFY(OpenDialog::press(logging, Qt::Key_Space));
        QTest::keyClick(logging, Qt::Key_Return);
        // Three Enter presses, one in each control, have left the dialog open and no interval
        // reported.
        QVERIFY(d.dialog()->isVisible());
        QVERIFY(d.intervals().empty());

        QVERIFY(OpenDialog::press(d.control("cmd_ok"), Qt::Key_Space));
        QVERIFY(!d.dialog()->isVisible());
        QCOMPARE(d.dialog()->result(), int(QDialog::Accepted));
        // QCOMPARE wants the same type on both sides, hence the casts to the 16-bit type of the
        // settings.
        QCOMPARE(d.settings().ComPortNumber, std::int16_t(3));
        QCOMPARE(d.settings().RefreshSeconds, std::int16_t(7));
        QVERIFY(d.settings().LoggingEnabled);
        // The interval is reported once and in milliseconds: 7 seconds arrive as 7000.
        QCOMPARE(d.intervals(), std::vector<int>{7000});
    }
};

QTEST_MAIN(TestDialogKeys)
#include "test_dialog_keys.moc"
