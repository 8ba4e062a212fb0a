// The serial device disappears in the middle of a polling cycle and in the middle of a dialog's reading
// and sending pass, and comes back: what the user is told, what stays on the disk, and that polling
// and the dialogs work again once the device is back.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "faults/FaultRig.h"
#include "faults/FaultTest.h"
#include "core/modules/TransferProcedure.h"
#include "core/monitor/PollingCycle.h"

using namespace vemro;
using test::child;
using test::FaultPlant;
using test::FaultRig;
using test::kHeaterFields;
using test::kNone;
using test::kRed;
using test::Shown;

namespace {

void appendTo(QLineEdit* box, const char* text) {
    box->end(false);
    QTest::keyClicks(box, text);
}

}  // namespace

class TestDeviceLoss : public test::FaultTest {
    Q_OBJECT

private:
    // The device back: a cycle polls all three values again and starts a new log.
    void pollingWorksAgain(std::size_t logsBefore) {
        FaultRig& rig = *rig_;
        QVERIFY(rig.plant->reopen());
        rig.plant->takeNew();
        rig.switchOn();
        QVERIFY(rig.cycle());
        QCOMPARE(rig.takeShown(), kNone);
        QVERIFY(rig.refreshing());
        const auto answered = FaultRig::answeredCaptions(rig.plant->takeNew());
        QCOMPARE(answered.size(), std::size_t(3));
        for (const auto& [label, value] : answered) QCOMPARE(rig.caption(label.toLatin1().constData()), value);
        QCOMPARE(rig.logFiles().size(), logsBefore + 1);
        QCOMPARE(FaultRig::logLines(rig.logFiles().back()), FaultRig::withHeader({rig.shownRow()}));
        QVERIFY(rig.queuedCallHandled());
    }

private slots:
    void deviceGoneInTheMiddleOfACycle() {
        FaultRig& rig = *rig_;
        QVERIFY(rig.start());
        rig.switchOn();
        QVERIFY(rig.cycle());
        QCOMPARE(rig.takeShown(), kNone);
        const QStringList firstCycle = FaultRig::logLines(rig.logFiles().at(0));
        QCOMPARE(firstCycle.size(), 2);
        const std::size_t chartRows = rig.chartRows();
        rig.plant->takeNew();

        // Gone once the first answer of the next cycle is shown.
        rig.window->findChild<QLabel*>(QStringLiteral("lbl_tempbrenner"))->clear();
        rig.hangUpWhen([&rig] { return !rig.caption("lbl_tempbrenner").isEmpty(); });
        QVERIFY(rig.cycle());
        QVERIFY(rig.hungUp);
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{kNoMoreValuesMessage, MessageIcon::Warning}}));
        QCOMPARE(FaultPlant::texts(rig.plant->takeNew(), "RX"), QStringList{"1: tempbrenner"});
        QVERIFY(rig.refreshOff());
        QCOMPARE(rig.indicator(), kRed);
        QCOMPARE(rig.window->pollingCycle().missedAnswers(), std::int16_t(0));
        QVERIFY(!rig.program->log().open);
        QCOMPARE(FaultRig::logLines(rig.logFiles().at(0)), firstCycle);
        QCOMPARE(rig.chartRows(), chartRows);
        QVERIFY(!rig.window->port().held());
        QVERIFY(!rig.window->com().isOpen());

        // While it is away, switching on again meets a port that does not open.
        QVERIFY(rig.linkGone());
        rig.switchOn();
        QVERIFY(rig.cycle());
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{kPortFailedMessage, MessageIcon::Information}}));
        QVERIFY(rig.refreshOff());
        QCOMPARE(rig.indicator(), kRed);
        QCOMPARE(rig.logFiles().size(), std::size_t(1));

        pollingWorksAgain(1);
    }

    void deviceGoneInTheMiddleOfAReadingPass() {
        FaultRig& rig = *rig_;
        QVERIFY(rig.start({}, false));
        // Gone once three fields have been read.
        rig.hangUpWhen([&rig] {
            frmModuleDialog* d = rig.dialog("frmHeizung");
            return d && !d->field(2)->text().isEmpty();
        });
        rig.window->findChild<QAction*>(QStringLiteral("mnu_heizungssteuerung"))->trigger();
        QVERIFY(rig.hungUp);
        frmModuleDialog* d = rig.dialog("frmHeizung");
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{std::string(kReadFailedText), MessageIcon::Warning}}));
        const std::vector<test::Exchange> read = rig.plant->takeNew();
        const QStringList answers = FaultPlant::texts(read, "TX");
        QCOMPARE(answers.size(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(d->field(i)->text().toLatin1() + "\r", FaultPlant::decoded(answers[i]));
        for (int i = 3; i < kHeaterFields; ++i) QVERIFY2(d->field(i)->text().isEmpty(), qPrintable(QString::number(i)));
        QVERIFY(!rig.window->port().held());

        // OK while the device is away: the port error, and the dialog stays with its edit.
        QVERIFY(rig.linkGone());
        appendTo(d->field(0), "1");
        const QString edited = d->field(0)->text();
        child<QRadioButton>(d, "opt_start")->click();
        child<QPushButton>(d, "cmd_ok")->click();
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{std::string(kConfirmationText), MessageIcon::Warning},
                                                      {std::string(kPortErrorText), MessageIcon::Error}}));
        QCOMPARE(rig.dialog("frmHeizung"), d);
        QCOMPARE(d->field(0)->text(), edited);

        // Back: the same OK sends the edit and the start request.
        QVERIFY(rig.plant->reopen());
        rig.plant->takeNew();
        child<QPushButton>(d, "cmd_ok")->click();
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{std::string(kConfirmationText), MessageIcon::Warning},
                                                      {std::string(kSettingsSentText), MessageIcon::None}}));
        QCOMPARE(FaultPlant::texts(rig.plant->takeNew(), "RX"), (QStringList{"1: gluehzeit " + edited, "1: start"}));
        QVERIFY(rig.dialogGone("frmHeizung"));
        QVERIFY(rig.queuedCallHandled());
    }

    void deviceGoneInTheMiddleOfASendingPass() {
        FaultRig& rig = *rig_;
        QVERIFY(rig.start());
        rig.window->findChild<QAction*>(QStringLiteral("mnu_heizungssteuerung"))->trigger();
        frmModuleDialog* d = rig.dialog("frmHeizung");
        QVERIFY(d);
        QCOMPARE(rig.takeShown(), kNone);
        for (int i = 0; i < 3; ++i) appendTo(d->field(i), "1");
        const QString first = d->field(0)->text();
        child<QRadioButton>(d, "opt_stop")->click();
        rig.plant->takeNew();

        // Gone as soon as the plant has acknowledged the first value.
        const int answers = rig.plant->count("TX");
        rig.hangUpWhen([&rig, answers] { return rig.plant->count("TX") > answers; });
        child<QPushButton>(d, "cmd_ok")->click();
        QVERIFY(rig.hungUp);
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{std::string(kConfirmationText), MessageIcon::Warning},
                                                      {std::string(kSendFailedText), MessageIcon::Warning}}));
        QCOMPARE(FaultPlant::texts(rig.plant->takeNew(), "RX"), QStringList{"1: gluehzeit " + first});
        QVERIFY(rig.dialogGone("frmHeizung"));
        QVERIFY(!rig.window->port().held());
        QVERIFY(!rig.window->com().isOpen());

        // Back: polling works, and the dialog reads every field again.
        QVERIFY(rig.linkGone());
        pollingWorksAgain(0);
        rig.window->findChild<QAction*>(QStringLiteral("mnu_heizungssteuerung"))->trigger();
        d = rig.dialog("frmHeizung");
        QVERIFY(d);
        QCOMPARE(rig.takeShown(), kNone);
        for (int i = 0; i < kHeaterFields; ++i) QVERIFY(!d->field(i)->text().isEmpty());
    }
};

QTEST_MAIN(TestDeviceLoss)
#include "test_device_loss.moc"
