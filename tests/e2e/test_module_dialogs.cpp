// The three module settings dialogs, opened from the main window's menu, against the simulated plant over
// the real serial port: what they read, and exactly what they write and request on the bus.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/ModuleDialogs.h"
#include "gui/modules/frmModuleDialog.h"
#include "core/monitor/PollingCycle.h"
#include "gui/monitor/frmMain.h"
#include "support/ProgramTexts.h"
#include "support/SimulatedPlant.h"
#include "support/TempDir.h"
#include "gui/toolkit/MessageBox.h"
#include "app/Program.h"

using namespace vemro;

// The messages the plant has received since the last look are `expected`, once it has logged as many.
#define COMPARE_RECEIVED(expected)                    \
    do {                                              \
        const QStringList wanted = (expected);        \
        QCOMPARE(receivedNew(wanted.size()), wanted); \
    } while (false)

namespace {

// A plant that has not logged a message this long after the program sent it never will.
constexpr qint64 kPlantLogLimitMs = 30000;

const std::string kSent = "Einstellungen gesendet";
const std::string kConfirmation = "ACHTUNG!\rDas \xC4ndern von Werten kann die Anlage besch\xE4"
                                  "digen und die Funktion beeintr\xE4"
                                  "chtigen\r\rTrotzdem speichern?";
const std::string kReadFailed = "Es k\xF6nnen keine Werte von der Hardware geholt werden.";
const std::string kSendFailed = "Es k\xF6nnen keine Werte an die Hardware geschickt werden.";

struct Exchange {
    QString kind;  // "RX" (a message the plant received) or "TX" (an answer it sent)
    QString text;  // as the transcript writes it: "\r" for a carriage return
};

}  // namespace

class TestModuleDialogs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<test::SimulatedPlant> plant_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<frmMain> window_;
    std::vector<std::string> shown_;
    int consumed_ = 0;  // transcript exchanges already looked at

    // The plant with `faults`, a settings file that points COM1 at it (pumps of 2 us), and the loaded
    // main window with the dialogs attached; refreshing stays off.
    void start(const QStringList& faults = {}) {
        dir_ = std::make_unique<test::TempDir>();
        const std::string link = dir_->str() + "/ttyVEMRO";
        dir_->write("Einstellungen.ini",
                    "[Programm]\r\nCOMPort=1\r\nAkInterval=1\r\nLogging=False\r\nPumpQuantum=2\r\nLogVerzeichnis=" +
                        dir_->str() +
                        "\r\n[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\nAbfrage2=tempkessel\r\n"
                        "[Regler]\r\nAdresse=2\r\nAbfrage1=tempraum\r\n[Schnittstellen]\r\nCOM1=" +
                        link + "\r\n");
        plant_ = std::make_unique<test::SimulatedPlant>(
            QString::fromStdString(dir_->str() + "/Einstellungen.ini"), QString::fromStdString(link),
            QStringList{"--transcript", QString::fromStdString(transcriptPath())} + faults);
        QVERIFY2(!plant_->device().isEmpty(), "vemro-modsim gave no device");
        program_ = std::make_unique<Program>(dir_->str());
        window_ = std::make_unique<frmMain>(*program_);
        attachModuleDialogs(*window_, *program_);
        window_->show();
    }

    std::string transcriptPath() const { return dir_->str() + "/transcript.txt"; }

    std::vector<Exchange> exchanges() const {
        QFile file(QString::fromStdString(transcriptPath()));
        std::vector<Exchange> all;
        if (!file.open(QIODevice::ReadOnly)) return all;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 3 || (parts[1] != "RX" && parts[1] != "TX")) continue;
            all.push_back({QString::fromLatin1(parts[1]), QString::fromLatin1(line.mid(parts[0].size() + 4))});
        }
        return all;
    }

    // The exchanges since the last call.
    std::vector<Exchange> newExchanges() {
        std::vector<Exchange> all = exchanges();
        std::vector<Exchange> fresh(all.begin() + std::min<std::size_t>(consumed_, all.size()), all.end());
        consumed_ = static_cast<int>(all.size());
        return fresh;
    }

    // The messages received since the last call, once the plant has logged at least `count` of them:
    // the program is done with a message as soon as it has written it, which may be before the plant
    // has read it. Events wait meanwhile, so that no timer starts a cycle of its own.
    QStringList receivedNew(qsizetype count) {
        QElapsedTimer waited;
        waited.start();
        while (received(exchanges()).size() - receivedBefore() < count && waited.elapsed() < kPlantLogLimitMs)
            QThread::msleep(5);
        return received(newExchanges());
    }
    qsizetype receivedBefore() const {
        const std::vector<Exchange> all = exchanges();
        return received({all.begin(), all.begin() + std::min<std::size_t>(consumed_, all.size())}).size();
    }

    static QStringList received(const std::vector<Exchange>& exchanges) {
        QStringList rx;
        for (const auto& e : exchanges)
            if (e.kind == "RX") rx << e.text;
        return rx;
    }

    // The answer the plant gave to each message received, "" where it gave none.
    static QStringList answers(const std::vector<Exchange>& exchanges) {
        QStringList tx;
        for (std::size_t i = 0; i < exchanges.size(); ++i) {
            if (exchanges[i].kind != "RX") continue;
            const bool answered = i + 1 < exchanges.size() && exchanges[i + 1].kind == "TX";
            tx << (answered ? exchanges[i + 1].text : QString());
        }
        return tx;
    }

    void trigger(const char* action) { window_->findChild<QAction*>(QLatin1String(action))->trigger(); }

    // The open module dialog named `name`.
    frmModuleDialog* dialog(const char* name) const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<frmModuleDialog*>(w);
            if (d && w->objectName() == QLatin1String(name) && !d->closing()) return d;
        }
        return nullptr;
    }

    template <class W>
    static W* child(QWidget* d, const char* name) {
        return d->findChild<W*>(QLatin1String(name));
    }

    static void appendTo(QLineEdit* box, const char* text) {
        box->end(false);
        QTest::keyClicks(box, text);
    }

    // Waits until the dialog has destroyed itself.
    bool gone(const char* name) {
        return QTest::qWaitFor([&] { return dialog(name) == nullptr && !findAny(name); }, 5000);
    }
    static bool findAny(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name)) return true;
        return false;
    }

private slots:
    void init() {
        shown_.clear();
        consumed_ = 0;
        ui::setMessageHook([this](const std::string& text, MessageIcon, MessageButtons buttons) {
            shown_.push_back(text);
            return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        });
    }

    void cleanup() {
        window_.reset();
        program_.reset();
        plant_.reset();
        dir_.reset();
        ui::setMessageHook({});
    }

    void heaterReadsTheModuleAndSendsTheEditAndStart() {
        start();
        trigger("mnu_heizungssteuerung");
        frmModuleDialog* d = dialog("frmHeizung");
        QVERIFY(d);
        QVERIFY(d->isVisible());
        std::vector<Exchange> read = newExchanges();
        const QStringList tags{"gluehzeit", "zuendzeit",   "zuendstufe", "zuendtemp",   "brennstufe",
                               "brenntemp", "einwurfzeit", "pellets",    "restarttemp", "vref"};
        QStringList queries;
        for (const QString& tag : tags) queries << "1: " + tag + " ?";
        QCOMPARE(received(read), queries);
        const QStringList values = answers(read);
        for (int i = 0; i < tags.size(); ++i) QCOMPARE(d->field(i)->text() + "\\r", values[i]);

        appendTo(d->field(1), "5");
        child<QRadioButton>(d, "opt_start")->click();
        child<QPushButton>(d, "cmd_ok")->click();
        COMPARE_RECEIVED((QStringList{"1: zuendzeit " + values[1].chopped(2) + "5", "1: start"}));
        QCOMPARE(shown_, (std::vector<std::string>{kConfirmation, kSent}));
        QVERIFY(gone("frmHeizung"));

        // The next opening reads afresh and finds the new value in the module.
        trigger("mnu_heizungssteuerung");
        QVERIFY(dialog("frmHeizung"));
        QCOMPARE(dialog("frmHeizung")->field(1)->text(), values[1].chopped(2) + "5");
    }

    void heaterStartUpSendsOnlyTheStartUpRequest() {
        start();
        trigger("mnu_heizungssteuerung");
        frmModuleDialog* d = dialog("frmHeizung");
        QVERIFY(d);
        newExchanges();
        appendTo(d->field(0), "1");
        child<QPushButton>(d, "cmd_anlauf")->click();
        COMPARE_RECEIVED(QStringList{"1: anlauf"});
        QCOMPARE(shown_, std::vector<std::string>{kSent});
        QVERIFY(gone("frmHeizung"));
    }

    void controllerReadsTheTypeAndSendsTheEditAndStop() {
        start();
        trigger("mnu_regler");
        frmModuleDialog* d = dialog("frmRegler");
        QVERIFY(d);
        std::vector<Exchange> read = newExchanges();
        QCOMPARE(received(read), (QStringList{"2: kfaktor ?", "2: hysterese ?", "2: vref ?", "2: reglertyp ?"}));
        const QStringList values = answers(read);
        for (int i = 0; i < 4; ++i) QCOMPARE(d->field(i)->text() + "\\r", values[i]);
        // The module's report shows in the boxes: "1" two-point controller, "2" P controller.
        auto* pRegler = child<QCheckBox>(d, "chk_pregler");
        auto* zweipunkt = child<QCheckBox>(d, "chk_zpregler");
        QCOMPARE(pRegler->isChecked(), values[3] == "2\\r");
        QCOMPARE(zweipunkt->isChecked(), values[3] == "1\\r");

        // Choosing the type takes a click on a box that is not checked yet.
        QCheckBox* choice = pRegler->isChecked() ? zweipunkt : pRegler;
        QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, QPoint(6, choice->height() / 2));
        appendTo(d->field(1), "5");
        child<QRadioButton>(d, "opt_stop")->click();
        child<QPushButton>(d, "cmd_ok")->click();
        COMPARE_RECEIVED((QStringList{"2: hysterese " + values[1].chopped(2) + "5", "2: stop"}));
        QCOMPARE(shown_, (std::vector<std::string>{kConfirmation, kSent}));
        QVERIFY(gone("frmRegler"));
    }

    void storageWritesOnlyTheEditedLimit() {
        start();
        trigger("mnu_speicher");
        frmModuleDialog* d = dialog("frmSpeicher");
        QVERIFY(d);
        std::vector<Exchange> read = newExchanges();
        QCOMPARE(received(read), (QStringList{"1: minkesseltemp ?", "1: maxkesseltemp ?"}));
        const QStringList values = answers(read);
        QCOMPARE(d->field(0)->text() + "\\r", values[0]);
        QCOMPARE(d->field(1)->text() + "\\r", values[1]);

        appendTo(d->field(1), "0");  // ten times the maximum read: the band stays valid
        child<QPushButton>(d, "cmd_ok")->click();
        COMPARE_RECEIVED(QStringList{"1: maxkesseltemp " + values[1].chopped(2) + "0"});
        QCOMPARE(shown_, (std::vector<std::string>{kConfirmation, kSent}));
        QVERIFY(gone("frmSpeicher"));
    }

    void silentModuleWarnsOnceAndTheDialogStillOpens() {
        start({"--silent", "all"});
        trigger("mnu_heizungssteuerung");
        frmModuleDialog* d = dialog("frmHeizung");
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QCOMPARE(shown_, std::vector<std::string>{kReadFailed});
        COMPARE_RECEIVED(QStringList(5, "1: gluehzeit ?"));
        for (int i = 0; i < 10; ++i) QVERIFY(d->field(i)->text().isEmpty());
    }

    // The polling cycle and a dialog never share the port: whoever finds it held takes its own failure
    // path, and the transcript shows the other's exchanges whole.
    void dialogOpenedDuringAPollingCycleFindsThePortBusy() {
        start();
        QTimer::singleShot(0, window_.get(), [this] { trigger("mnu_speicher"); });
        window_->reloadTick();
        COMPARE_RECEIVED((QStringList{"1: tempbrenner", "1: tempkessel", "2: tempraum"}));
        frmModuleDialog* d = dialog("frmSpeicher");
        QVERIFY(d);
        QVERIFY(d->field(0)->text().isEmpty());
        QVERIFY(d->field(1)->text().isEmpty());
    }

    // A tick that finds the port held by a dialog's pass is dropped: no message, refreshing and the log
    // go on, and the next tick polls as usual.
    void pollingTickDuringAPassIsDropped_data() {
        QTest::addColumn<bool>("sending");
        QTest::newRow("reading pass") << false;
        QTest::newRow("sending pass") << true;
    }

    void pollingTickDuringAPassIsDropped() {
        QFETCH(bool, sending);
        start();
        program_->settings().LoggingEnabled = true;
        trigger("mnu_aktualisieren");
        window_->reloadTick();
        QVERIFY(program_->log().open);
        const std::string logPath = program_->log().path;
        const QStringList polls{"1: tempbrenner", "1: tempkessel", "2: tempraum"};
        COMPARE_RECEIVED(polls);

        bool ticked = false;
        const auto tickInThePass = [&] {
            QTimer::singleShot(0, window_.get(), [&] {
                ticked = window_->port().held();
                window_->reloadTick();
            });
        };
        QStringList passMessages;
        if (sending) {
            trigger("mnu_speicher");
            frmModuleDialog* d = dialog("frmSpeicher");
            QVERIFY(d);
            newExchanges();
            appendTo(d->field(1), "0");
            passMessages << "1: maxkesseltemp " + d->field(1)->text();
            tickInThePass();
            child<QPushButton>(d, "cmd_ok")->click();
        } else {
            tickInThePass();
            trigger("mnu_speicher");
            QVERIFY(dialog("frmSpeicher"));
            passMessages << "1: minkesseltemp ?"
                         << "1: maxkesseltemp ?";
        }
        QVERIFY(ticked);
        COMPARE_RECEIVED(passMessages);
        const std::vector<std::string> passShown =
            sending ? std::vector<std::string>{kConfirmation, kSent} : std::vector<std::string>{};
        QCOMPARE(shown_, passShown);
        QVERIFY(window_->findChild<QAction*>(QStringLiteral("mnu_aktualisieren"))->isChecked());
        QVERIFY(window_->findChild<QTimer*>(QStringLiteral("tmr_reload"))->isActive());
        QVERIFY(program_->log().open);
        QCOMPARE(window_->pollingCycle().missedAnswers(), std::int16_t(0));

        window_->reloadTick();
        COMPARE_RECEIVED(polls);
        QCOMPARE(program_->log().path, logPath);
        QFile log(QString::fromStdString(logPath));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().count('\n'), 3);
    }

    // "Ja" while a dialog reads from a silent module: the pass stops after its current exchange without
    // its warning, the dialog never comes up, and the program ends with nothing else shown.
    void quitDuringAReadingPassStopsItAndEnds() {
        start({"--silent", "all"});
        QSignalSpy ended(window_.get(), &frmMain::programEnded);
        QTimer::singleShot(0, window_.get(), [this] { window_->close(); });
        trigger("mnu_heizungssteuerung");
        QCOMPARE(shown_, std::vector<std::string>{test::kQuitQuestionText});
        COMPARE_RECEIVED(QStringList{"1: gluehzeit ?"});
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        QVERIFY(!window_->isVisible());
        QVERIFY(gone("frmHeizung"));
        QCOMPARE(shown_.size(), std::size_t(1));
        QVERIFY(!window_->com().isOpen());
    }

    // "Ja" while a sending pass runs: the pass goes on to its end with its own message, then the program
    // ends at once.
    void quitDuringASendingPassLetsItFinish_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QByteArray>("passMessage");  // Windows-1252
        QTest::addColumn<int>("writes");
        QTest::newRow("module answers") << QStringList{} << QByteArray::fromStdString(kSent) << 1;
        QTest::newRow("module falls silent")
            << QStringList{"--silent-after", "2"} << QByteArray::fromStdString(kSendFailed) << 5;
    }

    void quitDuringASendingPassLetsItFinish() {
        QFETCH(QStringList, faults);
        QFETCH(QByteArray, passMessage);
        QFETCH(int, writes);
        start(faults);
        trigger("mnu_speicher");
        frmModuleDialog* d = dialog("frmSpeicher");
        QVERIFY(d);
        newExchanges();
        appendTo(d->field(1), "0");
        const QString write = "1: maxkesseltemp " + d->field(1)->text();
        QSignalSpy ended(window_.get(), &frmMain::programEnded);
        bool endedInPass = true;
        bool menusOn = true;
        QTimer::singleShot(0, window_.get(), [&] {
            window_->close();
            endedInPass = ended.count() > 0;
            menusOn = window_->menuBar()->isEnabled();
        });
        child<QPushButton>(d, "cmd_ok")->click();
        QVERIFY(!endedInPass);
        // Nothing new starts from the main window while the pass finishes.
        QVERIFY(!menusOn);
        COMPARE_RECEIVED(QStringList(writes, write));
        QCOMPARE(shown_, (std::vector<std::string>{kConfirmation, test::kQuitQuestionText, passMessage.toStdString()}));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        QVERIFY(!window_->isVisible());
        QCOMPARE(shown_.size(), std::size_t(3));
    }
};

QTEST_MAIN(TestModuleDialogs)
#include "test_module_dialogs.moc"
