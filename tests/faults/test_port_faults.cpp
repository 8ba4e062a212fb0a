// Ports that do not open: held by another program, a number without a device, a device this user may
// not open. The polling cycle and a module dialog each take their own failure path with its message,
// and both work once the port is free.
#include <sys/stat.h>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QtTest>

#include "faults/FaultRig.h"
#include "faults/FaultTest.h"
#include "faults/Unprivileged.h"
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

// Drives a polling cycle and the heater dialog into a port that will not open, made so in three
// ways: an exclusive holder, a number that leads to no device, and a device with mode 0. The
// private helpers carry the shared checks on `rig_`; a failed check leaves only the function it
// stands in, so a case asks `currentTestFailed()` before building on a helper. Shown messages and
// plant records are taken as they are compared, which makes the order of the steps part of the
// test. Where the port is freed again, the same rig must then poll normally.
class TestPortFaults : public test::FaultTest {
    Q_OBJECT

private:
    // A cycle that finds the port closed to it: the message, refreshing off, the indicator red for
    // good (no flash left to turn it yellow), no log.
    void cycleMeetsAPortThatDoesNotOpen() {
        FaultRig& rig = *rig_;
        // Needed on every call, since the failed cycle leaves refreshing off; this is what lets a
        // case run the helper twice.
        rig.switchOn();
        QVERIFY(rig.refreshing());
        QVERIFY(rig.cycle());
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{kPortFailedMessage, MessageIcon::Information}}));
        QVERIFY(rig.refreshOff());
        QCOMPARE(rig.indicator(), kRed);
        QVERIFY(!rig.window->findChild<QTimer*>(QStringLiteral("tmr_aktualisierung"))->isActive());
        // A port that never opened is not counted as a plant that failed to answer.
        QCOMPARE(rig.window->pollingCycle().missedAnswers(), std::int16_t(0));
        QVERIFY(!rig.program->log().open);
        QVERIFY(rig.logFiles().empty());
        QVERIFY(!rig.window->port().held());
        QVERIFY(rig.queuedCallHandled());
    }

    // The heater dialog reads nothing, without a message, and its OK reports the port error and stays.
    frmModuleDialog* dialogMeetsAPortThatDoesNotOpen() {
        FaultRig& rig = *rig_;
        rig.window->findChild<QAction*>(QStringLiteral("mnu_heizungssteuerung"))->trigger();
        frmModuleDialog* d = rig.dialog("frmHeizung");
        if (!d) return nullptr;
        // The check macros leave with a plain `return;`, which a function returning a pointer
        // cannot contain, so they run in a void lambda. A failed check therefore still returns
        // `d`, and a non-null result alone does not mean success.
        [&] {
            QVERIFY(d->isVisible());
            QCOMPARE(rig.takeShown(), kNone);
            for (int i = 0; i < kHeaterFields; ++i) QVERIFY(d->field(i)->text().isEmpty());
            // The choice stays set in the open dialog, so a later OK sends it without another
            // click.
            child<QRadioButton>(d, "opt_start")->click();
            child<QPushButton>(d, "cmd_ok")->click();
            QCOMPARE(rig.takeShown(), (std::vector<Shown>{{std::string(kConfirmationText), MessageIcon::Warning},
                                                          {std::string(kPortErrorText), MessageIcon::Error}}));
            QCOMPARE(rig.dialog("frmHeizung"), d);
            QVERIFY(!rig.window->port().held());
        }();
        return d;
    }

    // A cycle that polls all three values.
    void cyclePolls() {
        FaultRig& rig = *rig_;
        // Drops what the plant recorded earlier, so the count of three below belongs to this cycle
        // alone.
        rig.plant->takeNew();
        rig.switchOn();
        QVERIFY(rig.cycle());
        QCOMPARE(rig.takeShown(), kNone);
        QVERIFY(rig.refreshing());
        const auto answered = FaultRig::answeredCaptions(rig.plant->takeNew());
        // Without the count, an empty list would pass the loop below unchecked.
        QCOMPARE(answered.size(), std::size_t(3));
        for (const auto& [label, value] : answered) QCOMPARE(rig.caption(label.toLatin1().constData()), value);
    }

private slots:
    void portHeldByAnotherProgram() {
        FaultRig& rig = *rig_;
        QVERIFY(rig.start());
        // QSerialPort opens a device exclusively, so holding the plant's link here is enough to
        // shut the program out.
        QSerialPort holder(QString::fromStdString(rig.plant->link()));
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));

        cycleMeetsAPortThatDoesNotOpen();
        if (QTest::currentTestFailed()) return;
        frmModuleDialog* d = dialogMeetsAPortThatDoesNotOpen();
        QVERIFY(d);
        if (QTest::currentTestFailed()) return;
        // Neither the cycle nor the dialog got a message through to the plant.
        QCOMPARE(rig.plant->count("RX"), 0);

        holder.close();
        cyclePolls();
        if (QTest::currentTestFailed()) return;
        // Clears the cycle's queries, so that the dialog's "1: start" is the only message left to
        // compare.
        rig.plant->takeNew();
        child<QPushButton>(d, "cmd_ok")->click();
        QCOMPARE(rig.takeShown(), (std::vector<Shown>{{std::string(kConfirmationText), MessageIcon::Warning},
                                                      {std::string(kSettingsSentText), MessageIcon::None}}));
        QCOMPARE(FaultPlant::texts(rig.plant->takeNew(), "RX"), QStringList{"1: start"});
        QVERIFY(rig.dialogGone("frmHeizung"));
    }

    void portNumberWithoutDevice_data() {
        QTest::addColumn<QString>("number");
        QTest::newRow("COM0, the number of an unset port") << "0";
        QTest::newRow("a number mapped to a missing device") << "9";
        QTest::newRow("a number beyond the device table") << "17";
        QTest::newRow("a negative number") << "-2";
    }
    void portNumberWithoutDevice() {
        QFETCH(QString, number);
        FaultRig& rig = *rig_;
        std::string settings = rig.standardSettings();
        // The 9 is the length of "COMPort=1", so for "17" the line becomes "COMPort=17" and the
        // rest of the text stays.
        settings.replace(settings.find("COMPort=1"), 9, "COMPort=" + number.toStdString());
        // Appended at the end, the entry falls into the last section of the standard settings.
        // Only the row "9" selects it.
        settings += "COM9=" + rig.dir.str() + "/no-such-device\r\n";
        rig.dir.write("Einstellungen.ini", settings);
        rig.load();
        QCOMPARE(rig.program->settings().ComPortNumber, std::int16_t(number.toInt()));

        // Every try meets the same failure.
        for (int attempt = 0; attempt < 2; ++attempt) {
            cycleMeetsAPortThatDoesNotOpen();
            if (QTest::currentTestFailed()) return;
        }
        QVERIFY(dialogMeetsAPortThatDoesNotOpen());
    }

    void deviceWithoutPermission() {
        FaultRig& rig = *rig_;
        QVERIFY(rig.start({}, false));
        const std::string device = rig.plant->device().toStdString();
        struct stat st {};
        // Keeps the mode from before the change, for the last line to put back.
        QCOMPARE(::stat(device.c_str(), &st), 0);
        QCOMPARE(::chmod(device.c_str(), 0), 0);
        {
            // Confined to a block because changing the mode afterwards takes the owner or root.
            test::Unprivileged user;
            if (!user.active()) {
                count_.skip();
                QSKIP("running as root, which cannot give up its rights here: a device without permission "
                      "cannot be tried");
            }
            // Root passes this check even with mode 0, so it proves that the permission really
            // blocks the user before the port failure is put down to it.
            QVERIFY(::access(device.c_str(), R_OK) != 0);
            cycleMeetsAPortThatDoesNotOpen();
            if (QTest::currentTestFailed()) return;
            QVERIFY(dialogMeetsAPortThatDoesNotOpen());
            if (QTest::currentTestFailed()) return;
        }
        // The same user with read and write permission on the device polls it.
        QCOMPARE(::chmod(device.c_str(), 0666), 0);
        {
            test::Unprivileged user;
            // Required rather than skipped, as the first block has already shown that the rights
            // can be given up.
            QVERIFY(user.active());
            cyclePolls();
        }
        // The mask drops the file type bits that `stat` puts into the mode: 020620 becomes 0620.
        QCOMPARE(::chmod(device.c_str(), st.st_mode & 07777), 0);
    }
};

QTEST_MAIN(TestPortFaults)
#include "test_port_faults.moc"
