// The module dialogs' snapshot buttons: when they take input, a snapshot restored into the real fields
// and sent by OK, a refused one, and the comparison window's marks.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/modules/frmHeizung.h"
#include "gui/modules/frmRegler.h"
#include "gui/modules/frmSpeicher.h"
#include "gui/modules/frmVergleich.h"
#include "support/DialogHarness.h"
#include "support/TempDir.h"

using vemro::frmRegler;
using vemro::frmSpeicher;
using vemro::test::control;
using vemro::test::DialogHarness;
using vemro::test::TempDir;
using vemro::test::TestDialog;

namespace {

// Goes through UTF-16 so that non-ASCII characters in the temp folder's path survive, whatever the
// narrow encoding of the platform.
QString pathIn(const TempDir& dir, const char* name) {
    return QString::fromStdU16String((dir.path() / name).u16string());
}

// The dialog is already open on return, so the harness's values or port error must be set before
// the call. Callers hand the pointer to a TestDialog.
frmSpeicher* openStorage(DialogHarness& h) {
    auto* d = new frmSpeicher(h.settings, h.shared, h.pump);
    d->openDialog(false);
    return d;
}

void clickOk(QWidget* d) { d->findChild<QPushButton*>("cmd_ok")->click(); }

// `skip` is the number of messages already on the port before the step under test. A QStringList
// lets QCOMPARE check content, order and count at once.
QStringList sentAfter(const DialogHarness& h, std::size_t skip) {
    QStringList out;
    for (const auto& m : h.messagesSent(skip)) out << QString::fromStdString(m);
    return out;
}

}  // namespace

// Each test builds its own harness and temp folder, so none depends on another. The snapshot files
// come from the dialogs' own saveSnapshotTo, which keeps the file format out of the tests.
class ModuleSnapshotsTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsTakeInputOnlyWithSomethingRead();
    void restoredStorageSendsOnlyTheChangedValue();
    void restoredControllerChoosesTheModulesType();
    void snapshotOfAnotherModuleIsRefusedNamingTheFile();
    void comparisonMarksTheDifferingValues();
};

void ModuleSnapshotsTest::buttonsTakeInputOnlyWithSomethingRead() {
    DialogHarness h;
    // With the port busy the dialog gets no values, so there is nothing to save or restore onto.
    // Comparing stays enabled, since compareWith also takes two files.
    h.port.openError = vemro::PortError::Busy;
    TestDialog<frmSpeicher> unread(openStorage(h));
    QVERIFY(!control(unread.get(), "cmd_sichern")->isEnabled());
    QVERIFY(!control(unread.get(), "cmd_wiederherstellen")->isEnabled());
    QVERIFY(control(unread.get(), "cmd_vergleichen")->isEnabled());

    DialogHarness answering;
    answering.values = {{"minkesseltemp", "35"}, {"maxkesseltemp", "65"}};
    TestDialog<frmSpeicher> read(openStorage(answering));
    QVERIFY(control(read.get(), "cmd_sichern")->isEnabled());
    QVERIFY(control(read.get(), "cmd_wiederherstellen")->isEnabled());
}

void ModuleSnapshotsTest::restoredStorageSendsOnlyTheChangedValue() {
    TempDir dir;
    const QString file = pathIn(dir, "Speicher.ini");
    {
        // This harness and dialog are gone before the second pair is built, so the file is all
        // that carries over.
        DialogHarness h;
        h.values = {{"minkesseltemp", "35"}, {"maxkesseltemp", "65"}};
        TestDialog<frmSpeicher> d(openStorage(h));
        QVERIFY(d->saveSnapshotTo(file));
    }
    DialogHarness h;
    // Only maxkesseltemp differs from the file (70 against 65). Field 1 must therefore be restored
    // and marked, while field 0, 35 on both sides, stays untouched.
    h.values = {{"minkesseltemp", "35"}, {"maxkesseltemp", "70"}};
    TestDialog<frmSpeicher> d(openStorage(h));
    // Counted after opening, so that messages sent by then are left out of the checks below.
    const std::size_t afterRead = h.port.messages.size();
    d->restoreFrom(file);

    QVERIFY(h.messages.empty());
    QCOMPARE(d->restoredFields(), std::vector<int>{1});
    QCOMPARE(d->field(1)->text(), QString("65"));
    QVERIFY(d->field(1)->property("Restored").toBool());
    QVERIFY(!d->field(0)->property("Restored").toBool());
    QVERIFY(!d->changed(0));
    QVERIFY(d->changed(1));
    QVERIFY2(sentAfter(h, afterRead).isEmpty(), "nothing goes out before OK");

    clickOk(d.get());
    QCOMPARE(sentAfter(h, afterRead), QStringList{"1: maxkesseltemp 65"});
}

void ModuleSnapshotsTest::restoredControllerChoosesTheModulesType() {
    TempDir dir;
    const QString file = pathIn(dir, "Regler.ini");
    DialogHarness h;
    h.values = {{"kfaktor", "0.5"}, {"hysterese", "1"}, {"vref", "2.50"}, {"reglertyp", "1"}};
    {
        TestDialog<frmRegler> d(new frmRegler(h.settings, h.shared, h.pump, h.ctrlKeys));
        d->openDialog(false);
        QVERIFY(d->saveSnapshotTo(file));
    }
    // The file holds hysterese 1 and the module now answers 2, so the restore has one value to
    // write back. The others still match and must not be sent.
    h.values["hysterese"] = "2";
    TestDialog<frmRegler> d(new frmRegler(h.settings, h.shared, h.pump, h.ctrlKeys));
    d->openDialog(false);
    const std::size_t afterRead = h.port.messages.size();
    // Reading alone leaves the type empty although reglertyp is answered, so the "z" below can
    // only come from the restore.
    QCOMPARE(d->controllerType(), std::string());
    d->restoreFrom(file);
    QCOMPARE(d->controllerType(), std::string("z"));
    clickOk(d.get());
    // No start/stop was chosen, so the write is all.
    QCOMPARE(sentAfter(h, afterRead), QStringList{"2: hysterese 1"});
}

void ModuleSnapshotsTest::snapshotOfAnotherModuleIsRefusedNamingTheFile() {
    TempDir dir;
    const QString file = pathIn(dir, "Heizung.ini");
    DialogHarness h;
    // One harness serves both dialogs, so the values for the two are set together.
    h.values = {{"minkesseltemp", "35"}, {"maxkesseltemp", "65"}, {"gluehzeit", "30"}};
    {
        TestDialog<vemro::frmHeizung> heater(new vemro::frmHeizung(h.settings, h.shared, h.pump, h.ctrlKeys));
        heater->openDialog(false);
        QVERIFY(heater->saveSnapshotTo(file));
    }
    TestDialog<frmSpeicher> d(openStorage(h));
    d->restoreFrom(file);
    QCOMPARE(h.messages.size(), std::size_t{1});
    const std::string& text = h.messages[0].text;
    // The box text is in Windows-1252, so the path is converted likewise before the search; other
    // bytes would miss a path with umlauts.
    QVERIFY2(text.find(vemro::ui::toCp1252(file)) != std::string::npos, text.c_str());
    QVERIFY2(text.find("Sicherung des Moduls Heizung, nicht Speicher") != std::string::npos, text.c_str());
    QCOMPARE(d->field(0)->text(), QString("35"));
    // A refusal must leave the dialog as it was read, with no field changed or marked.
    QVERIFY(!d->changed(0) && !d->changed(1));
    QVERIFY(d->restoredFields().empty());
}

void ModuleSnapshotsTest::comparisonMarksTheDifferingValues() {
    TempDir dir;
    const QString first = pathIn(dir, "a.ini");
    const QString second = pathIn(dir, "b.ini");
    DialogHarness h;
    h.values = {{"minkesseltemp", "35"}, {"maxkesseltemp", "65"}};
    {
        TestDialog<frmSpeicher> d(openStorage(h));
        QVERIFY(d->saveSnapshotTo(first));
    }
    // a.ini keeps 35, while the dialog opened next reads 30 and saves that to b.ini.
    h.values["minkesseltemp"] = "30";
    TestDialog<frmSpeicher> d(openStorage(h));
    QVERIFY(d->saveSnapshotTo(second));

    // A single file is compared with the values read: 35 against 30 differs at index 0, and 65
    // matches.
    vemro::frmVergleich* withRead = d->compareWith({first});
    QVERIFY(withRead);
    QCOMPARE(withRead->differing(), std::vector<int>{0});
    // Two files are compared with each other, so the same file twice shows no difference.
    vemro::frmVergleich* twoFiles = d->compareWith({second, second});
    QVERIFY(twoFiles);
    QVERIFY(twoFiles->differing().empty());
    // Three files are too many: no window comes back, and the one message counted below belongs to
    // this call.
    QVERIFY(!d->compareWith({first, second, first}));
    QCOMPARE(h.messages.size(), std::size_t{1});
}

QTEST_MAIN(ModuleSnapshotsTest)
#include "test_module_snapshots.moc"
