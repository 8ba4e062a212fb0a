// The controller settings dialog: layout, Ctrl reveal, Change marking, the controller-type boxes (mouse
// against keyboard), the type display of the module's report, and sending.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/modules/frmRegler.h"
#include "support/DialogHarness.h"
#include "gui/toolkit/Twips.h"

using vemro::frmRegler;
using vemro::MessageIcon;
using vemro::test::addLayoutColumns;
using vemro::test::checkLayoutRow;
using vemro::test::control;
using vemro::test::DialogHarness;
using vemro::test::layoutRow;
using vemro::test::TestDialog;
using vemro::ui::twips;

namespace {

const std::string kSent = "Einstellungen gesendet";
// The message texts are compared whole with the recorded ones and are Latin-1: the umlaut here is
// the single byte E4, so the same words in UTF-8 would not match.
const std::string kNoType = "Es muss ein Reglertyp ausgew\xE4hlt werden.";
// The literal is split after \xE4 because a hex escape swallows every hex digit that follows:
// "\xE4digen" would be read as \xE4d. Before letters such as the n after \xC4 no split is needed.
const std::string kConfirmation = "ACHTUNG!\rDas \xC4ndern von Werten kann die Anlage besch\xE4"
                                  "digen und die Funktion beeintr\xE4"
                                  "chtigen\r\rTrotzdem speichern?";

// The module's answers, by the word the dialog asks for. Tests count on these numbers: a "5" typed
// after hysterese 0.5 gives the 0.55 expected on the wire, and reglertyp "1" ticks the two-point
// box.
const std::map<std::string, std::string> kModule{
    {"kfaktor", "1.5"}, {"hysterese", "0.5"}, {"vref", "2.5"}, {"reglertyp", "1"}};

frmRegler* newDialog(DialogHarness& h) { return new frmRegler(h.settings, h.shared, h.pump, h.ctrlKeys); }

// On return the module's values have been read and the queries are in the port's record. Whatever
// the dialog is to find, such as `h.values` or a pressed Ctrl key, must therefore be set in the
// harness before this call.
frmRegler* openDialog(DialogHarness& h) {
    frmRegler* d = newDialog(h);
    d->openDialog(false);
    return d;
}

// Gives null when no descendant has both this name and this type. The callers use the result
// unchecked, so a name must fit the dialog exactly.
template <class W>
W* child(QWidget* d, const char* name) {
    return d->findChild<W*>(QLatin1String(name));
}

// The boxes stand for different codes depending on the direction: a click on this one chooses type
// "k", while the module reports it as "2". The two-point box is "z" and "1".
QCheckBox* pRegler(QWidget* d) { return child<QCheckBox>(d, "chk_pregler"); }
QCheckBox* zweipunkt(QWidget* d) { return child<QCheckBox>(d, "chk_zpregler"); }

// A mouse click on the box's check mark, with `button`.
void clickBox(QCheckBox* box, Qt::MouseButton button = Qt::LeftButton) {
    // Without a position QTest would click the centre of the widget. Six pixels from the left edge
    // and at half height the click lands on the check mark.
    QTest::mouseClick(box, button, Qt::NoModifier, QPoint(6, box->height() / 2));
}

}  // namespace

// Qt Test runs a slot once for each row that its `_data` partner adds. The tests build their own
// harness and dialog, so no row depends on what an earlier one left.
class ControllerDialogTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void window();
    void ctrlReveal_data();
    void ctrlReveal();
    void keyboardOrder_data();
    void keyboardOrder();
    void changeMarksTheField();
    void typeBoxes_data();
    void typeBoxes();
    void moduleReportShowsInTheBoxesOnly_data();
    void moduleReportShowsInTheBoxesOnly();
    void sendsTheMarkedFieldsAndTheStartStopRequest_data();
    void sendsTheMarkedFieldsAndTheStartStopRequest();
};

// Rectangles are x, y, width and height in twips, relative to the parent named in the second
// column. The frames stand 105 twips apart: the first ends at 855 and the next begins at 960.
void ControllerDialogTest::layout_data() {
    addLayoutColumns();
    const QString w = "frmRegler";
    layoutRow("frame_pregler", w, {0, 0, 4215, 855}, "P-Regler");
    layoutRow("chk_pregler", "frame_pregler", {240, 400, 1575, 255}, "P-Regler Aktiv");
    layoutRow("lbl_kfaktor", "frame_pregler", {2400, 405, 735, 255},
              "K-Faktor:", QString::fromUtf8("Verstärkungsfaktor im Regler"));
    // The last column is the word used in the port traffic: "kfaktor" here is asked for as "2:
    // kfaktor ?", and "start" below goes out as "2: start".
    layoutRow("txt_einstellung_0", "frame_pregler", {3120, 360, 855, 285}, "", {}, "kfaktor");
    layoutRow("frame_zweipunktregler", w, {0, 960, 4215, 855}, "2-Punkt-Regler");
    layoutRow("chk_zpregler", "frame_zweipunktregler", {240, 400, 1815, 255}, "2-Punkt-Regler Aktiv");
    layoutRow("lbl_hysterese", "frame_zweipunktregler", {2280, 405, 735, 255},
              "Hysterese:", "Schaltabstand des 2-Punkt-Reglers um die Solltemperatur");
    layoutRow("txt_einstellung_1", "frame_zweipunktregler", {3120, 360, 855, 285}, "", {}, "hysterese");
    layoutRow("frame_erweitert", w, {0, 1920, 4215, 735}, "Erweiterte Einstellungen");
    layoutRow("lbl_referenzspannung", "frame_erweitert", {720, 285, 1455, 255},
              "Referenzspannung:", "Referenzspannung des Reglermoduls");
    layoutRow("txt_einstellung_2", "frame_erweitert", {2160, 240, 855, 285}, "", {}, "vref");
    layoutRow("frame_modul", w, {0, 2760, 4215, 855}, "Modul");
    layoutRow("opt_start", "frame_modul", {1320, 360, 735, 255}, "Start", {}, "start");
    layoutRow("opt_stop", "frame_modul", {2160, 360, 735, 255}, "Stop", {}, "stop");
    layoutRow("cmd_wiederherstellen", w, {2730, 3720, 1365, 375}, "Wiederherstellen\u2026",
              "L\u00E4"
              "dt eine Sicherung in die Felder; OK sendet die abweichenden Werte");
    layoutRow("cmd_ok", w, {120, 4200, 1815, 495}, "OK");
    layoutRow("cmd_abbrechen", w, {2160, 4200, 1935, 495}, "Abbrechen");
    // This field reaches from x 1560 to 2775 and so overlaps the restore button, which begins at
    // 2730. It has to stay hidden, which layout() checks.
    layoutRow("txt_einstellung_3", w, {1560, 3840, 1215, 285}, "reglertyp", {}, "reglertyp");
}

void ControllerDialogTest::layout() {
    DialogHarness h;
    TestDialog<frmRegler> d(newDialog(h));
    QWidget* w = checkLayoutRow(d.get());
    QFETCH(QString, name);
    // isHidden() is asked rather than isVisible(), because in a dialog that was not opened no
    // child is visible yet. isHidden() is true just for a child that was itself hidden.
    if (w) QCOMPARE(w->isHidden(), name == "txt_einstellung_3");
}

void ControllerDialogTest::window() {
    DialogHarness h;
    TestDialog<frmRegler> d(newDialog(h));
    QCOMPARE(d->windowTitle(), QString("Reglereinstellungen"));
    QCOMPARE(d->size(), QSize(twips(4215), twips(4815)));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QCOMPARE(d->pos(), QPoint(twips(11775), twips(4395)));
    const Qt::WindowFlags flags = d->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Before any click the type is empty, not one of the two letters. It is this empty value that
    // makes OK refuse to send.
    QCOMPARE(d->controllerType(), std::string());
    QVERIFY(!pRegler(d.get())->isChecked());
    QVERIFY(!zweipunkt(d.get())->isChecked());
}

void ControllerDialogTest::ctrlReveal_data() {
    QTest::addColumn<bool>("press");
    QTest::addColumn<bool>("revealed");
    QTest::newRow("no Ctrl") << false << false;
    QTest::newRow("pressed and held (0x8001)") << true << true;
}

void ControllerDialogTest::ctrlReveal() {
    QFETCH(bool, press);
    QFETCH(bool, revealed);

    DialogHarness h;
    h.values = kModule;
    // The key has to go down before the dialog opens, since the choice between the full and the
    // short form is checked right after opening.
    if (press) h.ctrlKeys.controlPressed();
    TestDialog<frmRegler> d(openDialog(h));
    // Hiding the advanced frame closes the gap it leaves: its height 735 plus the spacing 105 is
    // 840. The module frame thus moves from 2760 to 1920, where the advanced frame was, and the
    // dialog shrinks from 4815 to 3975.
    const int shift = revealed ? 0 : 840;
    QCOMPARE(d->height(), twips(4815 - shift));
    QCOMPARE(control(d.get(), "frame_erweitert")->isHidden(), !revealed);
    QCOMPARE(control(d.get(), "frame_modul")->y(), twips(2760 - shift));
    QCOMPARE(control(d.get(), "cmd_vergleichen")->y(), twips(3720 - shift));
    QCOMPARE(control(d.get(), "cmd_ok")->y(), twips(4200 - shift));
    QCOMPARE(control(d.get(), "cmd_abbrechen")->y(), twips(4200 - shift));
    // The hidden type field does not take part in the move: it stays at 3840 in both rows.
    QCOMPARE(control(d.get(), "txt_einstellung_3")->y(), twips(3840));
    // The reference voltage is read into its field even when the frame around it is hidden.
    QCOMPARE(d->field(2)->text(), QString("2.5"));
}

void ControllerDialogTest::keyboardOrder_data() {
    QTest::addColumn<bool>("revealed");
    // The lists begin and end with chk_pregler, which shows that the focus comes round to its
    // start. They differ in txt_einstellung_2 alone, the field inside the advanced frame.
    QTest::addColumn<QStringList>("order");
    QTest::newRow("advanced shown")
        << true
        << QStringList{"chk_pregler", "txt_einstellung_0", "chk_zpregler", "txt_einstellung_1", "txt_einstellung_2",
                       "opt_start",   "opt_stop",          "cmd_sichern",  "cmd_vergleichen",   "cmd_wiederherstellen",
                       "cmd_ok",      "cmd_abbrechen",     "chk_pregler"};
    QTest::newRow("advanced hidden")
        << false
        << QStringList{"chk_pregler",   "txt_einstellung_0", "chk_zpregler",    "txt_einstellung_1",    "opt_start",
                       "opt_stop",      "cmd_sichern",       "cmd_vergleichen", "cmd_wiederherstellen", "cmd_ok",
                       "cmd_abbrechen", "chk_pregler"};
}

void ControllerDialogTest::keyboardOrder() {
    QFETCH(bool, revealed);
    QFETCH(QStringList, order);
    DialogHarness h;
    if (revealed) h.ctrlKeys.controlPressed();
    TestDialog<frmRegler> d(openDialog(h));
    QCOMPARE(vemro::test::focusChain(d.get()), order);
}

void ControllerDialogTest::changeMarksTheField() {
    DialogHarness h;
    h.values = kModule;
    TestDialog<frmRegler> d(openDialog(h));
    // Flags 0 to 3 go with the fields of the same number, and flag 4 with the controller type.
    // Reading fills the fields and thereby marks them, so without the clearing, values just read
    // would count as edits.
    for (int i = 0; i < 5; ++i) QVERIFY2(!d->changed(i), "the flags the reading set are cleared");
    // A key that changes nothing is no Change.
    QTest::keyClick(d->field(0), Qt::Key_Left);
    QVERIFY(!d->changed(0));
    QTest::keyClicks(d->field(1), "5");
    QVERIFY(d->changed(1));
    // Text set by code counts as a Change just as typing does. A handler that reacted to user
    // edits alone would fail here.
    d->field(2)->setText("3.3");
    QVERIFY(d->changed(2));
    QVERIFY(!d->changed(0));
    QVERIFY(!d->changed(4));
}

void ControllerDialogTest::typeBoxes_data() {
    // The rows show two separate states, the tick and the chosen type. The mouse handling sets the
    // type from the box and raises flag 4, while the keyboard changes the tick alone.
    QTest::addColumn<QString>("steps");  // m: left click, r: right click, k: Space; P or Z: the box
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("pChecked");
    QTest::addColumn<bool>("zChecked");
    QTest::addColumn<bool>("flag4");
    QTest::newRow("click P") << "mP"
                             << "k" << true << false << true;
    QTest::newRow("click Z") << "mZ"
                             << "z" << false << true << true;
    // The second click takes the type back to empty, but the flag stays up: it records that the
    // box was clicked, not that the type differs from before.
    QTest::newRow("click P twice") << "mP mP"
                                   << "" << false << false << true;
    // By mouse the boxes exclude each other, so choosing Z unticks P. With Space, as further down,
    // both can be ticked at once.
    QTest::newRow("click P, then Z") << "mP mZ"
                                     << "z" << false << true << true;
    // The right button does not toggle the box, yet it runs the type handling: an unticked box
    // gives the empty type, a ticked one in the next row keeps "k", and flag 4 goes up in both.
    QTest::newRow("right button on P") << "rP"
                                       << "" << false << false << true;
    QTest::newRow("right button on checked P") << "mP rP"
                                               << "k" << true << false << true;
    QTest::newRow("Space on P") << "kP"
                                << "" << true << false << false;
    QTest::newRow("click P, Space on Z") << "mP kZ"
                                         << "k" << true << true << true;
    // The type keeps the value of the last mouse action, so "k" remains although Space has removed
    // the tick.
    QTest::newRow("click P, Space on P") << "mP kP"
                                         << "k" << false << false << true;
}

void ControllerDialogTest::typeBoxes() {
    QFETCH(QString, steps);
    QFETCH(QString, type);
    QFETCH(bool, pChecked);
    QFETCH(bool, zChecked);
    QFETCH(bool, flag4);

    DialogHarness h;
    TestDialog<frmRegler> d(openDialog(h));
    // A step is exactly two characters, action then box: "mP kZ" becomes a left click on P, then
    // Space on Z. A letter other than P in second place means Z.
    for (const QString& step : steps.split(' ')) {
        QCheckBox* box = step[1] == 'P' ? pRegler(d.get()) : zweipunkt(d.get());
        if (step[0] == 'm') clickBox(box);
        if (step[0] == 'r') clickBox(box, Qt::RightButton);
        if (step[0] == 'k') QTest::keyClick(box, Qt::Key_Space);
    }
    QCOMPARE(QString::fromStdString(d->controllerType()), type);
    QCOMPARE(pRegler(d.get())->isChecked(), pChecked);
    QCOMPARE(zweipunkt(d.get())->isChecked(), zChecked);
    QCOMPARE(d->changed(4), flag4);
}

void ControllerDialogTest::moduleReportShowsInTheBoxesOnly_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("pChecked");
    QTest::addColumn<bool>("zChecked");
    QTest::newRow("1: two-point controller") << "1" << false << true;
    QTest::newRow("2: P controller") << "2" << true << false;
    QTest::newRow("other text") << "3" << false << false;
    // The report is compared whole, so a trailing blank is enough to leave both boxes unticked.
    QTest::newRow("1 with more after it") << "1 " << false << false;
}

void ControllerDialogTest::moduleReportShowsInTheBoxesOnly() {
    QFETCH(QString, report);
    QFETCH(bool, pChecked);
    QFETCH(bool, zChecked);

    DialogHarness h;
    h.values = kModule;
    h.values["reglertyp"] = report.toStdString();
    TestDialog<frmRegler> d(openDialog(h));
    QCOMPARE(pRegler(d.get())->isChecked(), pChecked);
    QCOMPARE(zweipunkt(d.get())->isChecked(), zChecked);

    // The report never chooses the type: OK is refused before any confirmation or port access.
    const int opens = h.port.opens;
    child<QRadioButton>(d.get(), "opt_start")->click();
    child<QPushButton>(d.get(), "cmd_ok")->click();
    // The list must hold this one text. A confirmation shown before the refusal would be a second
    // entry and fail the comparison.
    QCOMPARE(h.messageTexts(), std::vector<std::string>{kNoType});
    QCOMPARE(h.messages[0].icon, MessageIcon::Information);
    QCOMPARE(h.port.opens, opens);
    QVERIFY(d->isVisible());
}

void ControllerDialogTest::sendsTheMarkedFieldsAndTheStartStopRequest_data() {
    QTest::addColumn<bool>("editHysterese");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("sent");
    // Edited fields go out first and the start or stop request last. Clicking the P controller
    // adds no message of its own to any of these lists.
    QTest::newRow("Hysterese edited, Start") << true << "opt_start" << QStringList{"2: hysterese 0.55", "2: start"};
    QTest::newRow("nothing edited, Stop") << false << "opt_stop" << QStringList{"2: stop"};
    QTest::newRow("neither Start nor Stop") << true << "" << QStringList{"2: hysterese 0.55"};
}

void ControllerDialogTest::sendsTheMarkedFieldsAndTheStartStopRequest() {
    QFETCH(bool, editHysterese);
    QFETCH(QString, option);
    QFETCH(QStringList, sent);

    DialogHarness h;
    h.values = kModule;
    TestDialog<frmRegler> d(openDialog(h));
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // separators between macro arguments.
    QCOMPARE(h.messagesSent(),
             (std::vector<std::string>{"2: kfaktor ?", "2: hysterese ?", "2: vref ?", "2: reglertyp ?"}));
    // Marks where the four queries end, so that the comparison below sees just what OK sends.
    const std::size_t afterRead = h.port.messages.size();
    // The module reported "1", so the two-point box shows checked; the user chooses the P controller.
    QVERIFY(zweipunkt(d.get())->isChecked());
    clickBox(pRegler(d.get()));
    QCOMPARE(d->controllerType(), std::string("k"));
    if (editHysterese) QTest::keyClicks(d->field(1), "5");
    // The temporary byte array lives until the end of the whole statement, so the pointer from
    // constData() stays valid during the lookup.
    if (!option.isEmpty()) child<QRadioButton>(d.get(), option.toLatin1().constData())->click();
    child<QPushButton>(d.get(), "cmd_ok")->click();

    QStringList actual;
    for (const auto& m : h.messagesSent(afterRead)) actual << QString::fromStdString(m);
    QCOMPARE(actual, sent);
    QCOMPARE(h.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
    // Closing and destruction are two steps: right after OK the dialog still exists and can be
    // asked, and it is deleted once the queued events run. Nothing may use it after that.
    QVERIFY(d->closing());
    vemro::test::processQueuedEvents();
    QVERIFY(d.destroyed());
}

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ControllerDialogTest)
#include "test_controller_dialog.moc"
