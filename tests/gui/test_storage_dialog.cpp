// The storage tank settings dialog: layout, Change marking, the band check on OK, and sending without a
// start/stop request.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/modules/frmHeizung.h"
#include "gui/modules/frmSpeicher.h"
#include "support/DialogHarness.h"
#include "gui/toolkit/Twips.h"

using vemro::frmSpeicher;
using vemro::MessageIcon;
using vemro::test::addLayoutColumns;
using vemro::test::checkLayoutRow;
using vemro::test::control;
using vemro::test::DialogHarness;
using vemro::test::layoutRow;
using vemro::test::TestDialog;
using vemro::ui::twips;

namespace {

// Text of the box that closes a successful OK. sendsOnlyTheMarkedFields expects it even in the row
// where no field was marked and nothing went to the port.
const std::string kSent = "Einstellungen gesendet";
// The literal breaks after \xDF because a hex escape swallows all hex digits that follow it, and
// the e of "er" is one. The umlauts are single Latin-1 bytes.
const std::string kBandRefused = "Der Minimalwert kann nicht gr\xF6\xDF"
                                 "er sein als der Maximalwert.";
// Split before "digen" and "chtigen" for the same reason: d and c are hex digits. \xC4ndern needs
// no split, as n is not one. The \r breaks are part of the compared text.
const std::string kConfirmation = "ACHTUNG!\rDas \xC4ndern von Werten kann die Anlage besch\xE4"
                                  "digen und die Funktion beeintr\xE4"
                                  "chtigen\r\rTrotzdem speichern?";

// Builds the dialog without opening it, which is enough for the layout and window tests. The
// caller hands the raw pointer straight to a TestDialog.
frmSpeicher* newDialog(DialogHarness& h) { return new frmSpeicher(h.settings, h.shared, h.pump); }

// By the time this returns the values have been asked for and the fields filled, so harness values
// and port errors must be set before the call.
frmSpeicher* openDialog(DialogHarness& h) {
    frmSpeicher* d = newDialog(h);
    d->openDialog(false);
    return d;
}

void clickOk(QWidget* d) { d->findChild<QPushButton*>("cmd_ok")->click(); }

}  // namespace

// Qt Test runs the private slots as tests and takes a slot named like another plus _data as the
// source of its rows, so such a pair must be renamed together. Each test builds its own
// DialogHarness; no state passes between them.
class StorageDialogTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void window();
    void opensWithoutAskingForCtrl();
    void keyboardOrder();
    void changeMarksTheField();
    void bandCheckComesBeforeTheConfirmation_data();
    void bandCheckComesBeforeTheConfirmation();
    void sendsOnlyTheMarkedFields_data();
    void sendsOnlyTheMarkedFields();
    void portFailingOnLoadLeavesTheBandRefused();
};

// Rows give object name, parent, rectangle in twips, text, tooltip and, for the two fields, the
// parameter tag. Some object names do not match what is shown: lbl_gluehzeit carries "Minimal:"
// and lbl_zuendzeit "Maximal:", so go by the text.
void StorageDialogTest::layout_data() {
    addLayoutColumns();
    const QString w = "frmSpeicher";
    layoutRow("frame_zuendung", w, {0, 120, 4215, 855}, "Temperaturen");
    layoutRow("lbl_gluehzeit", "frame_zuendung", {240, 400, 735, 255},
              "Minimal:", "Untere Grenze der Speichertemperatur");
    layoutRow("txt_einstellung_0", "frame_zuendung", {960, 360, 855, 285}, "", {}, "minkesseltemp");
    layoutRow("lbl_zuendzeit", "frame_zuendung", {2400, 405, 735, 255},
              "Maximal:", "Obere Grenze der Speichertemperatur");
    layoutRow("txt_einstellung_1", "frame_zuendung", {3120, 360, 855, 285}, "", {}, "maxkesseltemp");
    layoutRow("cmd_sichern", w, {120, 1080, 1155, 375}, "Sichern\u2026",
              "Speichert die gelesenen Werte in einer Datei");
    layoutRow("cmd_ok", w, {120, 1560, 1815, 495}, "OK");
    layoutRow("cmd_abbrechen", w, {2160, 1560, 1935, 495}, "Abbrechen");
}

// Checks one row per run on a dialog that was never opened, hence the empty texts expected for the
// two fields.
void StorageDialogTest::layout() {
    DialogHarness h;
    TestDialog<frmSpeicher> d(newDialog(h));
    checkLayoutRow(d.get());
}

void StorageDialogTest::window() {
    DialogHarness h;
    TestDialog<frmSpeicher> d(newDialog(h));
    QCOMPARE(d->windowTitle(), QString("Speichereinstellungen"));
    QCOMPARE(d->size(), QSize(twips(4215), twips(2190)));
    // Equal limits are what fixes the size in Qt; without a maximize button alone, the border
    // could still be dragged.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QCOMPARE(d->pos(), QPoint(twips(6645), twips(6225)));
    const Qt::WindowFlags flags = d->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// The tank dialog has no advanced section; it must not use up a fresh Ctrl press that a heater dialog
// opened next is to see.
void StorageDialogTest::opensWithoutAskingForCtrl() {
    DialogHarness h;
    // Recorded before either dialog opens, so the press is there for whichever dialog asks first.
    h.ctrlKeys.controlPressed();
    TestDialog<frmSpeicher> d(openDialog(h));
    QCOMPARE(d->height(), twips(2190));
    // Shares h.ctrlKeys with the press above; the tank dialog is built without it.
    TestDialog<vemro::frmHeizung> heater(new vemro::frmHeizung(h.settings, h.shared, h.pump, h.ctrlKeys));
    heater->openDialog(false);
    // isHidden() reads the frame's own show or hide state, whether or not its parents are on the
    // screen.
    QVERIFY(!control(heater.get(), "frame_erweitert")->isHidden());
}

void StorageDialogTest::keyboardOrder() {
    DialogHarness h;
    TestDialog<frmSpeicher> d(openDialog(h));
    // The first field stands again at the end: the tab order has to close into a ring.
    QCOMPARE(vemro::test::focusChain(d.get()),
             (QStringList{"txt_einstellung_0", "txt_einstellung_1", "cmd_sichern", "cmd_vergleichen",
                          "cmd_wiederherstellen", "cmd_ok", "cmd_abbrechen", "txt_einstellung_0"}));
}

void StorageDialogTest::changeMarksTheField() {
    DialogHarness h;
    h.values = {{"minkesseltemp", "40"}, {"maxkesseltemp", "70"}};
    TestDialog<frmSpeicher> d(openDialog(h));
    QCOMPARE(d->field(0)->text(), QString("40"));
    QCOMPARE(d->field(1)->text(), QString("70"));
    // Filling the fields from the module must not count as a change, or OK would send values
    // nobody edited.
    QVERIFY(!d->changed(0));
    QVERIFY(!d->changed(1));
    QTest::keyClick(d->field(1), Qt::Key_Backspace);
    QVERIFY(d->changed(1));
    QVERIFY(!d->changed(0));
}

void StorageDialogTest::bandCheckComesBeforeTheConfirmation_data() {
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<bool>("accepted");
    // The limits may coincide; only a minimum above the maximum is refused.
    QTest::newRow("equal") << "40"
                           << "40" << true;
    QTest::newRow("minimum above maximum") << "60"
                                           << "40" << false;
    // Compared as text, "9" would come after "10" and be refused; as numbers, 9 is below 10.
    QTest::newRow("numeric, not text order") << "9"
                                             << "10" << true;
    // Decimals count: cut to whole numbers, both sides would be 20 and pass as equal.
    QTest::newRow("decimal minimum above") << "20.5"
                                           << "20" << false;
    // An empty field is not read as 0, which would lie below 10 and pass.
    QTest::newRow("empty minimum") << ""
                                   << "10" << false;
    QTest::newRow("maximum no number") << "5"
                                       << "warm" << false;
}

void StorageDialogTest::bandCheckComesBeforeTheConfirmation() {
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(bool, accepted);

    DialogHarness h;
    // With No as the answer an accepted band stops at the question, so both kinds of row leave the
    // dialog open and can share the checks below.
    h.confirmation = vemro::MessageAnswer::No;
    TestDialog<frmSpeicher> d(openDialog(h));
    d->field(0)->setText(minimum);
    d->field(1)->setText(maximum);
    clickOk(d.get());
    // Exactly one box in either case: a refused band never reaches the confirmation.
    QCOMPARE(h.messageTexts(), std::vector<std::string>{accepted ? kConfirmation : kBandRefused});
    QCOMPARE(h.messages[0].icon, accepted ? MessageIcon::Warning : MessageIcon::Information);
    QVERIFY(d->isVisible());
}

void StorageDialogTest::sendsOnlyTheMarkedFields_data() {
    QTest::addColumn<bool>("editMinimum");
    QTest::addColumn<bool>("editMaximum");
    QTest::addColumn<QStringList>("sent");
    // The typed 5 turns 70 into 705. There is no row for the minimum alone, because 405 against an
    // unchanged 70 would fail the band check.
    QTest::newRow("only Maximal") << false << true << QStringList{"1: maxkesseltemp 705"};
    QTest::newRow("both") << true << true << QStringList{"1: minkesseltemp 405", "1: maxkesseltemp 705"};
    QTest::newRow("neither") << false << false << QStringList{};
}

void StorageDialogTest::sendsOnlyTheMarkedFields() {
    QFETCH(bool, editMinimum);
    QFETCH(bool, editMaximum);
    QFETCH(QStringList, sent);

    DialogHarness h;
    h.values = {{"minkesseltemp", "40"}, {"maxkesseltemp", "70"}};
    TestDialog<frmSpeicher> d(openDialog(h));
    QCOMPARE(h.messagesSent(), (std::vector<std::string>{"1: minkesseltemp ?", "1: maxkesseltemp ?"}));
    // Opening has already sent the two queries; counting from here leaves only what OK sends.
    const std::size_t afterRead = h.port.messages.size();
    // Typed at the end of the text read (the focused field shows its text selected).
    for (int i : {0, 1}) {
        if (!(i == 0 ? editMinimum : editMaximum)) continue;
        // Moves the cursor without keeping the selection. With the text still selected, the 5
        // would replace 40 instead of making it 405.
        d->field(i)->end(false);
        QTest::keyClicks(d->field(i), "5");
    }
    clickOk(d.get());

    QStringList actual;
    for (const auto& m : h.messagesSent(afterRead)) actual << QString::fromStdString(m);
    QCOMPARE(actual, sent);
    QCOMPARE(h.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
    // Has to be asked before the queued events run, since the dialog is gone after them.
    QVERIFY(d->closing());
    vemro::test::processQueuedEvents();
    QVERIFY(d.destroyed());
}

void StorageDialogTest::portFailingOnLoadLeavesTheBandRefused() {
    DialogHarness h;
    h.port.openError = vemro::PortError::Busy;
    TestDialog<frmSpeicher> d(openDialog(h));
    // A port that cannot be opened during loading raises no box of its own, so the refusal checked
    // at the end is the first and only one.
    QVERIFY(h.messages.empty());
    QVERIFY(d->field(0)->text().isEmpty());
    QVERIFY(d->field(1)->text().isEmpty());
    clickOk(d.get());
    QCOMPARE(h.messageTexts(), std::vector<std::string>{kBandRefused});
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(StorageDialogTest)
#include "test_storage_dialog.moc"
