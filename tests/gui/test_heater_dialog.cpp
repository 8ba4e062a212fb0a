// The heater settings dialog: layout, Ctrl reveal, KeyDown marking, sending, start-up, and clicks that
// arrive while a pass waits on the bus.
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/modules/frmHeizung.h"
#include "support/DialogHarness.h"
#include "gui/toolkit/Twips.h"

using namespace Qt::StringLiterals;
using vemro::frmHeizung;
using vemro::MessageButtons;
using vemro::MessageIcon;
using vemro::test::addLayoutColumns;
using vemro::test::checkLayoutRow;
using vemro::test::control;
using vemro::test::DialogHarness;
using vemro::test::layoutRow;
using vemro::test::TestDialog;
using vemro::ui::twips;

namespace {

// Last text to appear after a pass that sent its messages.
const std::string kSent = "Einstellungen gesendet";
// Single-byte text: \xC4 and \xE4 are one byte each, and \r breaks the line. The literal is split
// after each \xE4 because a hex escape swallows all hex digits that follow it, and the next
// letters are "d" and "c". After \xC4 comes "n", which is no hex digit, so no split is needed
// there.
const std::string kConfirmation = "ACHTUNG!\rDas \xC4ndern von Werten kann die Anlage besch\xE4"
                                  "digen und die Funktion beeintr\xE4"
                                  "chtigen\r\rTrotzdem speichern?";

// Answers of the simulated module, keyed by the tag that a query names. The ten values all differ,
// so a field filled from the wrong tag shows up in a comparison.
const std::map<std::string, std::string> kModule{
    {"gluehzeit", "30"}, {"zuendzeit", "120"}, {"zuendstufe", "3"}, {"zuendtemp", "22"},   {"brennstufe", "5"},
    {"brenntemp", "65"}, {"einwurfzeit", "8"}, {"pellets", "40"},   {"restarttemp", "50"}, {"vref", "2.5"}};

// Builds the dialog without opening it, so nothing has been read and the fields are still empty.
// The caller takes charge of the raw pointer, mostly by wrapping it in TestDialog.
frmHeizung* newDialog(DialogHarness& h) { return new frmHeizung(h.settings, h.shared, h.pump, h.ctrlKeys); }

// Builds and opens in one go. The call returns with the dialog on screen even when modal is true,
// and by then the fields are filled if the port was free and the module answered.
frmHeizung* openDialog(DialogHarness& h, bool modal = false) {
    frmHeizung* d = newDialog(h);
    d->openDialog(modal);
    return d;
}

// Finds a control by object name and type; the result is null when either does not match. Callers
// use the pointer at once, so a renamed control must be renamed here too.
template <class W>
W* child(QWidget* d, const char* name) {
    return d->findChild<W*>(QLatin1String(name));
}

}  // namespace

// Each test builds its own DialogHarness, which stands in for settings, port, pump, Ctrl key and
// message boxes, and then a dialog made from those members. The harness is declared first so that
// it outlives the dialog. Tests act on the controls and then compare what reached the port
// (messagesSent) and what was shown (messageTexts). A slot ending in _data fills a table, and Qt
// Test runs the slot of the same name once for each row.
class HeaterDialogTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void window();
    void ctrlReveal_data();
    void ctrlReveal();
    void ctrlHeldSinceAnEarlierOpeningHides();
    void ctrlPressedAsAKeyEventReveals();
    void keyboardOrder_data();
    void keyboardOrder();
    void keyDownMarksTheField_data();
    void keyDownMarksTheField();
    void opensModalOrModeless_data();
    void opensModalOrModeless();
    void readsAndSendsTheMarkedFieldsAndStartStop();
    void startStopMustBeChosen();
    void startUpSendsOnlyTheStartUpRequest();
    void requestsDuringASendingPassAreTurnedAway_data();
    void requestsDuringASendingPassAreTurnedAway();
    void closingSendsNothing_data();
    void closingSendsNothing();
    void oneInstanceAtATime();
    void silentModuleWarnsOnceAndTheDialogStillOpens();
    void portHeldByThisProgramReadsOnceReleased();
    void closedWhileWaitingReadsNothing();
    void portHeldByAnotherProgramReadsNothing();
    void progressWindowLivesOnlyDuringAPass();
};

// A row holds object name, parent name, rectangle in twips relative to that parent, caption, hint
// text and tag. The positions are those of the full dialog, with the advanced frame in place;
// ctrlReveal covers the shortened form.
void HeaterDialogTest::layout_data() {
    addLayoutColumns();
    const QString w = "frmHeizung";
    layoutRow("frame_zuendung", w, {0, 0, 4215, 1575}, u"Zündung"_s);
    layoutRow("frame_brennen", w, {0, 1680, 4215, 1215}, "Brennvorgang");
    layoutRow("frame_neustart", w, {0, 3000, 4215, 735}, "Neustart");
    layoutRow("frame_erweitert", w, {0, 3840, 4215, 735}, "Erweiterte Einstellungen");
    layoutRow("frame_modul", w, {0, 4680, 4215, 855}, "Modul");
    // This row of buttons fits between the module frame, which ends at 4680 + 855 = 5535, and the
    // OK row at 6120: it runs from 5640 to 6015.
    layoutRow("cmd_vergleichen", w, {1395, 5640, 1215, 375}, "Vergleichen\u2026",
              "Zeigt die gelesenen Werte neben einer Sicherung, oder zwei Sicherungen nebeneinander");
    layoutRow("cmd_ok", w, {120, 6120, 1815, 495}, "OK");
    layoutRow("cmd_abbrechen", w, {2160, 6120, 1935, 495}, "Abbrechen");
    // The tags of these three controls are the words that go to the module, as in "1: stop" or "1:
    // anlauf".
    layoutRow("opt_start", "frame_modul", {120, 360, 735, 255}, "Start", {}, "start");
    layoutRow("opt_stop", "frame_modul", {960, 360, 735, 255}, "Stop", {}, "stop");
    layoutRow("cmd_anlauf", "frame_modul", {2160, 360, 1575, 255}, "Heizung starten", {}, "anlauf");

    // Every label sits 45 twips lower than the field it belongs to, for example 405 against 360
    // here, so that its text lines up with the text in the box.
    layoutRow("lbl_gluehzeit", "frame_zuendung", {120, 405, 735, 255}, u"Glühzeit:"_s,
              u"Zeit zum \"Vorglühen\" der Glühkerze"_s);
    layoutRow("lbl_zuendzeit", "frame_zuendung", {2400, 405, 735, 255}, u"Zündzeit:"_s,
              u"Zeit zum Entzünden der Pellets nach ein Einwurf"_s);
    layoutRow("lbl_zuendstufe", "frame_zuendung", {2400, 765, 855, 255}, u"Zündstufe:"_s,
              u"Gebläsestufe zum Zünden der Heizung"_s);
    layoutRow("lbl_zuendtemp", "frame_zuendung", {2400, 1125, 855, 255}, u"Zündtemp:"_s,
              u"Temperatur ab die der Zündvorgang abgeschlossen ist"_s);
    layoutRow("lbl_brennstufe", "frame_brennen", {120, 405, 855, 255},
              "Brennstufe:", u"Gebläsestufe während des Brennvorgangs"_s);
    layoutRow("lbl_brenntemp", "frame_brennen", {2400, 405, 855, 255},
              "Brenntemp:", u"Temperatur des Brenners während des Brennvorgangs"_s);
    layoutRow("lbl_einwurfzeit", "frame_brennen", {120, 765, 855, 255},
              "Einwurfzeit:", u"Dauer eines Pelleteinwurfs während des Brennvorgangs"_s);
    layoutRow("lbl_pelletszeit", "frame_brennen", {2400, 765, 855, 255},
              "Pelletszeit:", u"Zeit zum Entzünden der Pellets nach ein Einwurf"_s);
    layoutRow("lbl_restarttemp", "frame_neustart", {840, 285, 975, 255},
              "Neustarttemp:", "Temperatur, unter der die Heizung neu gestartet wird");
    layoutRow("lbl_referenzspannung", "frame_erweitert", {720, 285, 1455, 255},
              "Referenzspannung:", "Referenzspannung des Heizungsmoduls");

    // The number in the name is the index that field() and changed() take, and the tag is the name
    // used on the bus. The two name sets are not the same throughout: the field beside
    // lbl_pelletszeit has the tag "pellets". Index 9 is the one in the frame that Ctrl reveals.
    layoutRow("txt_einstellung_0", "frame_zuendung", {960, 360, 855, 285}, "", {}, "gluehzeit");
    layoutRow("txt_einstellung_1", "frame_zuendung", {3240, 360, 855, 285}, "", {}, "zuendzeit");
    layoutRow("txt_einstellung_2", "frame_zuendung", {3240, 720, 855, 285}, "", {}, "zuendstufe");
    layoutRow("txt_einstellung_3", "frame_zuendung", {3240, 1080, 855, 285}, "", {}, "zuendtemp");
    layoutRow("txt_einstellung_4", "frame_brennen", {960, 360, 855, 285}, "", {}, "brennstufe");
    layoutRow("txt_einstellung_5", "frame_brennen", {3240, 360, 855, 285}, "", {}, "brenntemp");
    layoutRow("txt_einstellung_6", "frame_brennen", {960, 720, 855, 285}, "", {}, "einwurfzeit");
    layoutRow("txt_einstellung_7", "frame_brennen", {3240, 720, 855, 285}, "", {}, "pellets");
    layoutRow("txt_einstellung_8", "frame_neustart", {1920, 240, 855, 285}, "", {}, "restarttemp");
    layoutRow("txt_einstellung_9", "frame_erweitert", {2160, 240, 855, 285}, "", {}, "vref");
}

// Checks one table row against a dialog that was built but not opened, since opening without Ctrl
// would move and hide controls.
void HeaterDialogTest::layout() {
    DialogHarness h;
    TestDialog<frmHeizung> d(newDialog(h));
    QWidget* w = checkLayoutRow(d.get());
    QFETCH(QString, name);
    // The prefix "txt_einstellung_" has 16 characters, so mid(16) leaves the digit:
    // "txt_einstellung_9" must have the Index "9". A null w means that the row check has already
    // failed.
    if (w && name.startsWith("txt_einstellung_")) QCOMPARE(w->property("Index").toString(), name.mid(16));
}

// State straight after construction: full height, fixed size, no option chosen and empty fields,
// because reading belongs to opening.
void HeaterDialogTest::window() {
    DialogHarness h;
    TestDialog<frmHeizung> d(newDialog(h));
    QCOMPARE(d->windowTitle(), QString("Heizungseinstellungen"));
    QCOMPARE(d->size(), QSize(twips(4215), twips(6735)));
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QCOMPARE(d->pos(), QPoint(twips(2970), twips(3675)));
    const Qt::WindowFlags flags = d->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!child<QRadioButton>(d.get(), "opt_start")->isChecked());
    QVERIFY(!child<QRadioButton>(d.get(), "opt_stop")->isChecked());
    for (int i = 0; i < 10; ++i) QVERIFY(d->field(i)->text().isEmpty());
    // Valid field indexes run from 0 to 9; one past the end gives null.
    QVERIFY(!d->field(10));
}

// Two facts about the key decide: whether it is down now (0x8000) and whether it was pressed since
// it was last asked for (0x0001). The frame appears only when both hold. The remaining
// combination, held without a new press, is covered by ctrlHeldSinceAnEarlierOpeningHides.
void HeaterDialogTest::ctrlReveal_data() {
    QTest::addColumn<bool>("press");
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("revealed");
    QTest::newRow("no Ctrl") << false << false << false;
    QTest::newRow("pressed and held (0x8001)") << true << false << true;
    QTest::newRow("pressed and let go (0x0001)") << true << true << false;
}

void HeaterDialogTest::ctrlReveal() {
    QFETCH(bool, press);
    QFETCH(bool, release);
    QFETCH(bool, revealed);

    DialogHarness h;
    h.values = kModule;
    // The key state has to be set before the dialog opens, as it is looked at during opening.
    if (press) h.ctrlKeys.controlPressed();
    if (release) h.ctrlKeys.controlReleased();
    TestDialog<frmHeizung> d(openDialog(h));

    // Hiding the frame takes out its height of 735 and the gap of 105 below it, 840 in all. The
    // module frame then moves from 4680 to 3840, just where the hidden frame was, and the dialog
    // shrinks from 6735 to 5895.
    const int shift = revealed ? 0 : 840;
    QCOMPARE(d->height(), twips(6735 - shift));
    QCOMPARE(d->width(), twips(4215));
    QCOMPARE(control(d.get(), "frame_erweitert")->isHidden(), !revealed);
    QCOMPARE(control(d.get(), "frame_modul")->y(), twips(4680 - shift));
    QCOMPARE(control(d.get(), "cmd_sichern")->y(), twips(5640 - shift));
    QCOMPARE(control(d.get(), "cmd_ok")->y(), twips(6120 - shift));
    QCOMPARE(control(d.get(), "cmd_abbrechen")->y(), twips(6120 - shift));
    // Controls above the hidden frame stay where they are.
    QCOMPARE(control(d.get(), "frame_neustart")->y(), twips(3000));
    // The advanced field is read whether it shows or not.
    QCOMPARE(d->field(9)->text(), QString("2.5"));
}

// Opening uses up the key press. With Ctrl held down all the time, the first dialog reveals the
// frame, but the second finds no new press and hides it.
void HeaterDialogTest::ctrlHeldSinceAnEarlierOpeningHides() {
    DialogHarness h;
    h.values = kModule;
    h.ctrlKeys.controlPressed();
    {
        TestDialog<frmHeizung> first(openDialog(h));
        QVERIFY(!control(first.get(), "frame_erweitert")->isHidden());
    }
    TestDialog<frmHeizung> second(openDialog(h));
    QVERIFY(control(second.get(), "frame_erweitert")->isHidden());
    QCOMPARE(second->height(), twips(5895));
}

// The key goes to a widget that has nothing to do with the dialog, and before the dialog exists.
// The key state must therefore be followed for the whole application and not in the dialog's own
// event handlers.
void HeaterDialogTest::ctrlPressedAsAKeyEventReveals() {
    DialogHarness h;
    QWidget elsewhere;
    QTest::keyPress(&elsewhere, Qt::Key_Control, Qt::ControlModifier);
    // The double-click that opens the dialog carries the held key.
    QTest::mouseDClick(&elsewhere, Qt::LeftButton, Qt::ControlModifier);
    TestDialog<frmHeizung> d(openDialog(h));
    QVERIFY(!control(d.get(), "frame_erweitert")->isHidden());
    QTest::keyRelease(&elsewhere, Qt::Key_Control);
}

// The expected order ends with the first field again, which shows that the chain is closed. It has
// 19 names with the advanced field and 18 without, where mid(0, 9) drops txt_einstellung_9.
void HeaterDialogTest::keyboardOrder_data() {
    QTest::addColumn<bool>("revealed");
    QTest::addColumn<QStringList>("order");
    QStringList fields;
    for (int i = 0; i < 10; ++i) fields << QString("txt_einstellung_%1").arg(i);
    const QStringList rest{"opt_start",   "opt_stop",        "cmd_anlauf",
                           "cmd_sichern", "cmd_vergleichen", "cmd_wiederherstellen",
                           "cmd_ok",      "cmd_abbrechen",   "txt_einstellung_0"};
    QTest::newRow("advanced shown") << true << (fields + rest);
    QTest::newRow("advanced hidden") << false << (fields.mid(0, 9) + rest);
}

// Checks the order twice: first as the focus chain that the widgets form, then by really pressing
// Tab from the field that has the focus after opening.
void HeaterDialogTest::keyboardOrder() {
    QFETCH(bool, revealed);
    QFETCH(QStringList, order);

    DialogHarness h;
    if (revealed) h.ctrlKeys.controlPressed();
    TestDialog<frmHeizung> d(openDialog(h));
    QCOMPARE(vemro::test::focusChain(d.get()), order);

    // Tab itself takes the two options as one stop, as a group of option buttons is; the arrow keys move
    // between them.
    order.removeAll("opt_stop");
    // Only an active window has a focus widget; without this wait the next line could meet a null
    // pointer.
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QStringList visited{QApplication::focusWidget()->objectName()};
    // The list length limits the loop, so a wrong order ends in a failed comparison and not in an
    // endless run. With the advanced field shown, 18 names are left and Tab is pressed 17 times,
    // the last press leading back to the first field.
    while (visited.size() < order.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
    // Tab moves on without marking the field it leaves.
    for (int i = 0; i < 10; ++i) QVERIFY(!d->changed(i));
}

// A field is marked by the key press itself, whether or not the text changes. Tab is the
// exception, because it only leaves the field.
void HeaterDialogTest::keyDownMarksTheField_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("marks");
    QTest::newRow("letter") << int(Qt::Key_A) << true;
    QTest::newRow("arrow, text unchanged") << int(Qt::Key_Left) << true;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << true;
    QTest::newRow("Delete at the end") << int(Qt::Key_Delete) << true;
    QTest::newRow("Return, which starts nothing") << int(Qt::Key_Return) << true;
    QTest::newRow("Tab moves on") << int(Qt::Key_Tab) << false;
}

void HeaterDialogTest::keyDownMarksTheField() {
    QFETCH(int, key);
    QFETCH(bool, marks);

    DialogHarness h;
    h.values = kModule;
    TestDialog<frmHeizung> d(openDialog(h));
    // Reading has filled the fields by now and must not count as an edit, otherwise OK would send
    // back every value. The flags are asked for up to index 10, one more than there are fields.
    for (int i = 0; i < 11; ++i) QVERIFY2(!d->changed(i), "reading leaves no flag");
    QTest::keyClick(d->field(3), Qt::Key(key));
    QCOMPARE(d->changed(3), marks);
    // No option is chosen, so a Return that pressed OK would bring up the Start/Stop reminder. An
    // empty list shows that it did not.
    QVERIFY(h.messages.empty());
    QVERIFY(d->isVisible());
    for (int i = 0; i < 11; ++i)
        if (i != 3) QVERIFY(!d->changed(i));
    // A paste or drop edits without a key; it marks as well.
    d->field(5)->insert("1");
    QVERIFY(d->changed(5));
}

void HeaterDialogTest::opensModalOrModeless_data() {
    QTest::addColumn<bool>("modal");
    QTest::newRow("menu or picture") << false;
    QTest::newRow("title label") << true;
}

// Opening must not block even in the modal case: the checks below run while the modal dialog is
// still on screen.
void HeaterDialogTest::opensModalOrModeless() {
    QFETCH(bool, modal);
    DialogHarness h;
    TestDialog<frmHeizung> d(openDialog(h, modal));
    QVERIFY(d->isVisible());
    QCOMPARE(d->windowModality(), modal ? Qt::ApplicationModal : Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget() == d.get(), modal);
}

// Follows one full use of the dialog: read all values, change one, answer the confirmation with No
// and then with Yes.
void HeaterDialogTest::readsAndSendsTheMarkedFieldsAndStartStop() {
    DialogHarness h;
    h.values = kModule;
    TestDialog<frmHeizung> d(openDialog(h));
    // One query for each tag, in the order of kHeaterTags. The length of this list later serves as
    // the offset from which newly sent messages are taken.
    std::vector<std::string> reads;
    for (const auto& tag : vemro::kHeaterTags) reads.push_back("1: " + std::string(tag) + " ?");
    QCOMPARE(h.messagesSent(), reads);
    QCOMPARE(d->field(0)->text(), QString("30"));
    QCOMPARE(d->field(3)->text(), QString("22"));

    // The typed digit lands behind the value read from the module, so "22" becomes "225".
    QTest::keyClicks(d->field(3), "5");
    child<QRadioButton>(d.get(), "opt_stop")->click();

    // No leaves everything as it was: nothing is sent, the dialog stays open and the field keeps
    // its mark, so the second OK can still send it.
    h.confirmation = vemro::MessageAnswer::No;
    child<QPushButton>(d.get(), "cmd_ok")->click();
    QCOMPARE(h.messagesSent(reads.size()).size(), std::size_t(0));
    QVERIFY(d->isVisible());
    QVERIFY(d->changed(3));

    h.confirmation = vemro::MessageAnswer::Yes;
    child<QPushButton>(d.get(), "cmd_ok")->click();
    // Only the marked field goes out, and the start or stop request comes after it.
    QCOMPARE(h.messagesSent(reads.size()), (std::vector<std::string>{"1: zuendtemp 225", "1: stop"}));
    QCOMPARE(h.messageTexts(), (std::vector<std::string>{kConfirmation, kConfirmation, kSent}));
    QCOMPARE(h.messages.back().icon, MessageIcon::None);
    // Closing has two stages. The dialog is hidden and reports closing() at once, but the object
    // is destroyed only when queued events run, because the click handler of its own button is
    // still being left.
    QVERIFY(d->closing());
    QVERIFY(!d->isVisible());
    vemro::test::processQueuedEvents();
    QVERIFY(d.destroyed());
}

void HeaterDialogTest::startStopMustBeChosen() {
    DialogHarness h;
    TestDialog<frmHeizung> d(openDialog(h));
    // Counted after opening, since reading has opened the port already. The count must not rise,
    // which shows that the missing choice is noticed before the port is touched.
    const int opens = h.port.opens;
    QTest::keyClicks(d->field(0), "7");
    child<QPushButton>(d.get(), "cmd_ok")->click();
    QCOMPARE(h.messageTexts(), std::vector<std::string>{"Start/Stop muss ausgew\xE4hlt sein"});
    QCOMPARE(h.messages[0].icon, MessageIcon::Information);
    QCOMPARE(h.port.opens, opens);
    QVERIFY(d->isVisible());
}

// The start-up button ignores both the marked field and the chosen option, and it asks for no
// confirmation: a single "1: anlauf" is sent.
void HeaterDialogTest::startUpSendsOnlyTheStartUpRequest() {
    DialogHarness h;
    h.values = kModule;
    TestDialog<frmHeizung> d(openDialog(h));
    const std::size_t afterRead = h.port.messages.size();
    QTest::keyClicks(d->field(0), "9");
    child<QRadioButton>(d.get(), "opt_start")->click();
    child<QPushButton>(d.get(), "cmd_anlauf")->click();
    QCOMPARE(h.messagesSent(afterRead), std::vector<std::string>{"1: anlauf"});
    QCOMPARE(h.messageTexts(), std::vector<std::string>{kSent});
    QVERIFY(d->closing());
    vemro::test::processQueuedEvents();
    QVERIFY(d.destroyed());
}

void HeaterDialogTest::requestsDuringASendingPassAreTurnedAway_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("OK again") << "cmd_ok";
    QTest::newRow("Heizung starten") << "cmd_anlauf";
    QTest::newRow("Abbrechen") << "cmd_abbrechen";
    QTest::newRow("close box") << "close";
}

// Presses a second control from inside the wait of a running pass, where the event loop lets
// clicks through. The second request must be dropped without a trace while the first runs to its
// end.
void HeaterDialogTest::requestsDuringASendingPassAreTurnedAway() {
    QFETCH(QString, action);

    DialogHarness h;
    h.values = kModule;
    TestDialog<frmHeizung> d(openDialog(h));
    const std::size_t afterRead = h.port.messages.size();
    // Typed behind the value "120", which gives the "1201" expected below.
    QTest::keyClick(d->field(1), Qt::Key_1);
    child<QRadioButton>(d.get(), "opt_start")->click();

    bool acted = false;
    bool openAfterAction = false;
    h.duringPass = [&](std::int64_t) {
        // Acts once, and only after the first message of the sending pass has gone out. The flag
        // is set before the click, as the click could wait on the bus itself and come back into
        // this hook.
        if (acted || h.port.messages.size() == afterRead) return;
        acted = true;
        if (action == "close")
            d->close();
        else
            child<QPushButton>(d.get(), action.toLatin1().constData())->click();
        // Noted now, because the dialog is closed by the time the outer click returns.
        openAfterAction = d->isVisible() && !d->closing();
    };
    child<QPushButton>(d.get(), "cmd_ok")->click();

    QVERIFY(acted);
    QVERIFY2(openAfterAction, "the dialog stays while its pass runs");
    QCOMPARE(h.messagesSent(afterRead), (std::vector<std::string>{"1: zuendzeit 1201", "1: start"}));
    // One confirmation and one final text: a second OK is turned away before it asks anything.
    QCOMPARE(h.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
    QVERIFY(d->closing());
    // The hook refers to the dialog, which the next step destroys.
    h.duringPass = nullptr;
    vemro::test::processQueuedEvents();
    QVERIFY(d.destroyed());
}

void HeaterDialogTest::closingSendsNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbrechen") << "cmd_abbrechen";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
}

// All three ways out drop the marked field without a question and without a message on the bus.
void HeaterDialogTest::closingSendsNothing() {
    QFETCH(QString, how);

    DialogHarness h;
    h.values = kModule;
    TestDialog<frmHeizung> d(openDialog(h));
    const std::size_t afterRead = h.port.messages.size();
    QTest::keyClicks(d->field(2), "4");
    if (how == "close")
        d->close();
    else if (how == "escape")
        QTest::keyClick(d->field(2), Qt::Key_Escape);
    else
        child<QPushButton>(d.get(), "cmd_abbrechen")->click();
    QVERIFY(d->closing());
    QVERIFY(!d->isVisible());
    vemro::test::processQueuedEvents();
    QVERIFY(d.destroyed());
    QCOMPARE(h.port.messages.size(), afterRead);
    QVERIFY(h.messages.empty());
}

// The slot calls create only when it has no current dialog. The counter shows how often that
// happened, and the message count shows whether the module was read again.
void HeaterDialogTest::oneInstanceAtATime() {
    DialogHarness h;
    h.values = kModule;
    vemro::ModuleDialogSlot slot;
    int created = 0;
    const auto create = [&]() -> vemro::frmModuleDialog* {
        ++created;
        return newDialog(h);
    };
    // A request while the first opening still reads makes no second dialog.
    h.duringPass = [&](std::int64_t n) {
        // Picks one moment within the reading, so the nested request is made while the outer one
        // has not returned yet.
        if (n == 1000) slot.request(false, create);
    };
    slot.request(false, create);
    h.duringPass = nullptr;
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion of
    // the first dialog further down.
    QPointer<vemro::frmModuleDialog> first = slot.current();
    QVERIFY(first);
    QCOMPARE(created, 1);
    const std::size_t afterRead = h.port.messages.size();

    // Open and modeless: a modal request brings it forward and it stays as it is.
    slot.request(true, create);
    QCOMPARE(created, 1);
    QCOMPARE(slot.current(), first.data());
    QCOMPARE(first->windowModality(), Qt::NonModal);
    QCOMPARE(h.port.messages.size(), afterRead);

    // Closed: the next request makes a new dialog that reads the module again.
    first->requestClose();
    // The slot is free as soon as the dialog closes, although the object itself lives on until
    // queued events run. Old and new dialog therefore exist side by side for a moment.
    QVERIFY(!slot.current());
    slot.request(true, create);
    QCOMPARE(created, 2);
    QVERIFY(slot.current() != first.data());
    QCOMPARE(h.port.messages.size(), 2 * afterRead);
    QCOMPARE(slot.current()->windowModality(), Qt::ApplicationModal);
    vemro::test::processQueuedEvents();
    QVERIFY(first.isNull());
    // No TestDialog guards this second dialog, so the test deletes it.
    delete slot.current();
}

void HeaterDialogTest::silentModuleWarnsOnceAndTheDialogStillOpens() {
    DialogHarness h;
    h.silentModule = true;
    TestDialog<frmHeizung> d(openDialog(h));
    // The first query is tried five times and then reading stops: the other nine tags are not
    // asked for, and there is one warning in place of ten.
    QCOMPARE(h.messagesSent(), std::vector<std::string>(5, "1: gluehzeit ?"));
    QCOMPARE(h.messageTexts(), std::vector<std::string>{"Es k\xF6nnen keine Werte von der Hardware geholt werden."});
    QCOMPARE(h.messages[0].icon, MessageIcon::Warning);
    QCOMPARE(h.messages[0].buttons, MessageButtons::Ok);
    QVERIFY(d->isVisible());
    for (int i = 0; i < 10; ++i) QVERIFY(d->field(i)->text().isEmpty());
}

// A polling cycle holds the port: the dialog comes up at once, takes no input but "Abbrechen", and reads
// every field once the cycle has released the port and the event loop runs again.
void HeaterDialogTest::portHeldByThisProgramReadsOnceReleased() {
    DialogHarness h;
    h.values = kModule;
    // Stands for the polling cycle; as long as this session is open, the dialog has to wait for
    // the port.
    vemro::PortSession cycle = h.shared.open(1, true);
    QVERIFY(cycle);
    TestDialog<frmHeizung> d(openDialog(h));
    QVERIFY(d->isVisible());
    QVERIFY(h.messages.empty());
    QVERIFY(h.port.messages.empty());
    QVERIFY(!vemro::test::progressWindow());
    for (const char* name : {"frame_zuendung", "frame_modul", "cmd_ok"}) QVERIFY(!control(d.get(), name)->isEnabled());
    QVERIFY(control(d.get(), "cmd_abbrechen")->isEnabled());
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    // With the focus on this button, the Enter key would press the only control that is enabled
    // and close the dialog.
    QVERIFY(QApplication::focusWidget() != control(d.get(), "cmd_abbrechen"));
    // A click on a disabled button does nothing, so neither the reminder nor the confirmation may
    // appear.
    child<QRadioButton>(d.get(), "opt_start")->click();
    child<QPushButton>(d.get(), "cmd_ok")->click();
    // While most controls are disabled there may be no focus widget at all; the key then goes to
    // the dialog itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.get(), Qt::Key_Return);
    QVERIFY2(d->isVisible(), "Enter while waiting presses nothing");
    QVERIFY(h.messages.empty());

    // Releasing the port only arranges the reading. It starts from the event loop, so the cycle
    // can finish its own work first.
    cycle.close();
    QVERIFY2(h.port.messages.empty(), "not inside the releasing call");
    vemro::test::processQueuedEvents();

    QCOMPARE(h.messagesSent().size(), std::size_t{10});
    QCOMPARE(d->field(0)->text(), QString("30"));
    QCOMPARE(d->field(8)->text(), QString("50"));
    QVERIFY(control(d.get(), "cmd_ok")->isEnabled());
    QVERIFY(control(d.get(), "frame_zuendung")->isEnabled());
    // After the wait the user finds the focus in the first field, and "Abbrechen" can be reached
    // by Tab and by click.
    QCOMPARE(d->focusWidget(), d->field(0));
    QCOMPARE(control(d.get(), "cmd_abbrechen")->focusPolicy(), Qt::StrongFocus);
    QVERIFY(!vemro::test::progressWindow());
    QVERIFY(h.messages.empty());
}

void HeaterDialogTest::closedWhileWaitingReadsNothing() {
    DialogHarness h;
    h.values = kModule;
    vemro::PortSession cycle = h.shared.open(1, true);
    TestDialog<frmHeizung> d(openDialog(h));
    child<QPushButton>(d.get(), "cmd_abbrechen")->click();
    QVERIFY(!d->isVisible());
    // The port is released after closing but before the queued deletion, when the dialog object
    // may still exist. It must have given up its place in the queue by then, or it would start
    // reading.
    cycle.close();
    vemro::test::processQueuedEvents();
    QVERIFY(d.destroyed());
    QVERIFY(h.port.messages.empty());
    QVERIFY(!h.shared.awaited());
}

// Another program holds the device: nothing is read, without a message, and OK reports the port error.
void HeaterDialogTest::portHeldByAnotherProgramReadsNothing() {
    DialogHarness h;
    h.values = kModule;
    // The device cannot be opened at all here. Unlike a port held by this program, that is nothing
    // to wait for.
    h.port.openError = vemro::PortError::Busy;
    TestDialog<frmHeizung> d(openDialog(h));
    QVERIFY(d->isVisible());
    QVERIFY(h.messages.empty());
    QVERIFY(h.port.messages.empty());
    QVERIFY(d->field(0)->text().isEmpty());
    child<QRadioButton>(d.get(), "opt_start")->click();
    child<QPushButton>(d.get(), "cmd_ok")->click();
    // The confirmation comes before the port is opened, so the error is the second text. The
    // literal is split because "f" after \xF6 would count as a hex digit.
    QCOMPARE(h.messageTexts(), (std::vector<std::string>{kConfirmation, "Fehler beim \xF6"
                                                                        "ffnen des COM-Ports"}));
    QCOMPARE(h.messages[1].icon, MessageIcon::Error);
    QVERIFY(d->isVisible());
    QVERIFY(!vemro::test::progressWindow());
}

void HeaterDialogTest::progressWindowLivesOnlyDuringAPass() {
    DialogHarness h;
    h.values = kModule;
    QPointer<QWidget> seen;
    // Stays at -1 if the progress window never appears, which makes the last comparison fail.
    int maxBar = -1;
    h.duringPass = [&](std::int64_t) {
        QWidget* w = vemro::test::progressWindow();
        if (!w) return;
        // The window's properties are checked at first sight only; later calls just follow the
        // bar.
        if (!seen) {
            seen = w;
            QVERIFY(w->isVisible());
            QVERIFY(!w->parentWidget());
            QCOMPARE(w->windowModality(), Qt::NonModal);
        }
        maxBar = std::max(maxBar, w->findChild<QProgressBar*>("fortschritt")->value());
    };
    TestDialog<frmHeizung> d(openDialog(h));
    QVERIFY(seen.isNull());  // the window has been destroyed
    QVERIFY(!vemro::test::progressWindow());
    // Nine steps make 99.9, and the bar holds whole numbers, hence 99. A tenth step would make
    // 111.
    QCOMPARE(maxBar, 99);  // nine steps of 11.1; the tenth would carry the bar past 100
}

// The test class is defined in a source file, so the generated moc code has to be included after
// it.
QTEST_MAIN(HeaterDialogTest)
#include "test_heater_dialog.moc"
