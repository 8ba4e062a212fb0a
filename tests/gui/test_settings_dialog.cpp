// frmEinstellungen under the offscreen platform: the port probe on pseudo-terminals, OK's checks, Abbrechen.
#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "gui/config/frmEinstellungen.h"
#include "gui/monitor/frmMain.h"
#include "support/DeviceGroup.h"
#include "support/TempDir.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/MessageBox.h"
#include "app/Program.h"
#include "gui/toolkit/ProgramPort.h"
#include "gui/toolkit/QtSerialPort.h"

using namespace vemro;

namespace {

constexpr char kNoInterval[] = "Bitte Aktualisierung eintragen";
constexpr char kBadInterval[] = "Bitte eine Aktualisierung von 0 bis 32 Sekunden eintragen";
constexpr char kBadPort[] = "Bitte einen COM-Port wie COM1 eintragen";

// A raw pseudo-terminal; its slave is the device a COM number is mapped to.
class Pty {
public:
    Pty() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
        path_ = ::ttyname(slave_);
    }
    ~Pty() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& path() const { return path_; }
    // Everything that has arrived at the master side so far.
    const std::string& received() {
        char buffer[256];
        for (;;) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(master_, &readable);
            timeval none{};
            if (::select(master_ + 1, &readable, nullptr, nullptr, &none) <= 0) break;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        return received_;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string received_;
};

struct Shown {
    std::string text;
    MessageIcon icon;
};

// A port whose open fails for the numbers in `refused`; every other step works.
class RefusingPort : public SerialPort {
public:
    std::map<int, PortError> refused;

    PortError setCommPort(std::int16_t n) override {
        if (open_) return PortError::AlreadyOpen;
        number_ = n;
        return PortError::None;
    }
    std::int16_t commPort() const override { return number_; }
    PortError setSettings(const std::string&) override { return PortError::None; }
    PortError setHandshaking(int) override { return PortError::None; }
    PortError setInputMode(int) override { return PortError::None; }
    PortError setInputLen(int) override { return PortError::None; }
    PortError open() override {
        if (open_) return PortError::AlreadyOpen;
        if (auto it = refused.find(number_); it != refused.end()) return it->second;
        open_ = true;
        return PortError::None;
    }
    PortError close() override {
        if (!open_) return PortError::NotOpen;
        open_ = false;
        return PortError::None;
    }
    bool isOpen() const override { return open_; }
    PortError write(std::string_view) override { return PortError::None; }
    PortError read(std::string& received) override {
        received.clear();
        return PortError::None;
    }
    PortError discardInput() override { return PortError::None; }

private:
    std::int16_t number_ = 0;
    bool open_ = false;
};

// A tooltip as Qt draws it: text that looks like markup is rendered as rich text.
QString shownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

QString deviceLine(const std::string& device) { return QString::fromUtf8("Gerät: ") + QString::fromStdString(device); }

QStringList entries(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDir> dir_;
    std::map<int, std::unique_ptr<Pty>> ptys_;
    Settings settings_;
    std::unique_ptr<ui::QtSerialPort> com_;
    std::unique_ptr<SharedPort> port_;
    std::vector<int> intervals_;
    std::vector<Shown> shown_;

    // The settings file maps the COM numbers in `present` to pseudo-terminals and every other one to a
    // path that does not exist; the settings and Com are loaded from it as the main window loads them.
    // A number in `linked` is mapped to a link of that Windows-1252 name in the test's folder (a UTF-8
    // name on the disk) that leads to its pseudo-terminal.
    void loadSettings(std::set<int> present,
                      const std::string& programmSection = "COMPort=4\r\nAkInterval=9\r\nLogging=False\r\n",
                      const std::map<int, std::string>& linked = {}) {
        dir_ = std::make_unique<test::TempDir>();
        ptys_.clear();
        std::string devices;
        for (int n = 1; n <= 16; ++n) {
            std::string device = dir_->str() + "/missing-com" + std::to_string(n);
            if (present.count(n)) {
                ptys_[n] = std::make_unique<Pty>();
                device = ptys_[n]->path();
            }
            if (const auto link = linked.find(n); link != linked.end()) {
                std::filesystem::create_symlink(
                    device, dir_->path() / QFile::encodeName(ui::fromCp1252(link->second)).toStdString());
                device = dir_->str() + "/" + link->second;
            }
            devices += "COM" + std::to_string(n) + "=" + device + "\r\n";
        }
        dir_->write("Einstellungen.ini", "[Programm]\r\n" + programmSection +
                                             "[Heizung]\r\nAdresse=1\r\n[Regler]\r\nAdresse=2\r\n"
                                             "[Schnittstellen]\r\n" +
                                             devices);
        settings_ = Settings{};
        settings_.SettingsDir = dir_->str();
        port_.reset();
        com_ = std::make_unique<ui::QtSerialPort>();
        LoadSettings(settings_, *com_);
        com_->setDeviceMap(settings_.SerialDevices, settings_.SettingsDir);
        port_ = std::make_unique<SharedPort>(*com_);
    }

    std::unique_ptr<frmEinstellungen> openDialog() {
        auto dialog =
            std::make_unique<frmEinstellungen>(settings_, *port_, [this](int ms) { intervals_.push_back(ms); });
        dialog->show();
        return dialog;
    }

    template <typename T>
    static T* control(QWidget* dialog, const char* name) {
        T* c = dialog->findChild<T*>(QLatin1String(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }

    static void clickOk(QWidget* dialog) { control<QPushButton>(dialog, "cmd_ok")->click(); }

private slots:
    void init() {
        intervals_.clear();
        shown_.clear();
        ui::setMessageHook([this](const std::string& text, MessageIcon icon, MessageButtons) {
            shown_.push_back({text, icon});
            return MessageAnswer::Ok;
        });
    }

    void cleanup() {
        ui::setMessageHook({});
        port_.reset();
        com_.reset();
        ptys_.clear();
        dir_.reset();
    }

    void probeListsThePortsThatOpenInOrder() {
        loadSettings({3, 1});
        auto dialog = openDialog();
        auto* list = control<QComboBox>(dialog.get(), "cmb_comports");

        QCOMPARE(entries(list), QStringList({"COM1", "COM3"}));
        // Nothing preselected: the current port 4 is not even present.
        QCOMPARE(list->currentText(), QString());
        // Each entry names the device behind it.
        QCOMPARE(shownToolTip(list->itemData(0, Qt::ToolTipRole).toString()), deviceLine(ptys_[1]->path()));
        QCOMPARE(shownToolTip(list->itemData(1, Qt::ToolTipRole).toString()), deviceLine(ptys_[3]->path()));
        // The probe leaves Com closed, with the last number tried.
        QVERIFY(!com_->isOpen());
        QCOMPARE(com_->commPort(), std::int16_t(16));
        QVERIFY(!control<QLabel>(dialog.get(), "lbl_hinweis")->isVisible());
        QVERIFY(shown_.empty());
        // Both devices are free again: the program can open them right away.
        for (int n : {1, 3}) {
            QSerialPort other(QString::fromStdString(ptys_[n]->path()));
            QVERIFY2(other.open(QIODevice::ReadWrite), qPrintable(other.errorString()));
        }
    }

    // The settings file names the device in Windows-1252: the probe finds it, and the list shows its name.
    void probeFindsADeviceNamedWithAnUmlaut() {
        loadSettings({2}, "COMPort=2\r\nAkInterval=9\r\nLogging=False\r\n", {{2, "Ger\xE4t"}});
        auto dialog = openDialog();
        auto* list = control<QComboBox>(dialog.get(), "cmb_comports");
        QCOMPARE(entries(list), QStringList({"COM2"}));
        QVERIFY(shownToolTip(list->itemData(0, Qt::ToolTipRole).toString())
                    .startsWith(deviceLine(dir_->str()) + QString::fromUtf8("/Ger\u00E4t")));
    }

    void probeLeavesAHeldPortAlone_data() {
        QTest::addColumn<int>("held");
        QTest::newRow("COM1 held") << 1;
        QTest::newRow("COM3 held") << 3;
    }

    void probeLeavesAHeldPortAlone() {
        QFETCH(int, held);
        loadSettings({1, 3});
        // A polling cycle waiting for an answer holds the port while the menu opens the dialog.
        PortSession session = port_->open(static_cast<std::int16_t>(held));
        QVERIFY(session);
        auto dialog = openDialog();

        QCOMPARE(entries(control<QComboBox>(dialog.get(), "cmb_comports")), QStringList({"COM1", "COM3"}));
        QVERIFY(port_->held());
        QVERIFY(com_->isOpen());
        QCOMPARE(com_->commPort(), std::int16_t(held));
        // The holder's exchange goes on over the same open device.
        QCOMPARE(session.port().write("x\r"), PortError::None);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(ptys_[held]->received()), QString("x\r"), 10000);
        // The other port was tried on a port object of its own and is free again.
        const int other = held == 1 ? 3 : 1;
        QSerialPort free(QString::fromStdString(ptys_[other]->path()));
        QVERIFY2(free.open(QIODevice::ReadWrite), qPrintable(free.errorString()));
    }

    void noFreePortGivesAnEmptyListAndKeepsThePort() {
        loadSettings({});
        auto dialog = openDialog();
        QCOMPARE(control<QComboBox>(dialog.get(), "cmb_comports")->count(), 0);
        clickOk(dialog.get());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(settings_.ComPortNumber, std::int16_t(4));
    }

    void loadPresetsTheEntries() {
        loadSettings({1}, "COMPort=1\r\nAkInterval=7\r\nLogging=True\r\n");
        auto dialog = openDialog();
        QCOMPARE(control<QLineEdit>(dialog.get(), "txt_reloadtime")->text(), QString("7"));
        QVERIFY(control<QCheckBox>(dialog.get(), "chk_logging")->isChecked());
        QCOMPARE(control<QComboBox>(dialog.get(), "cmb_comports")->currentText(), QString());
        QCOMPARE(dialog->windowTitle(), QString("Einstellungen"));
    }

    void okTakesTheInterval_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("seconds");  // -1: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("5") << "5" << 5 << "";
        QTest::newRow("0 is accepted") << "0" << 0 << "";
        QTest::newRow("no number reads as 0") << "abc" << 0 << "";
        QTest::newRow("2.5 to the even 2") << "2.5" << 2 << "";
        QTest::newRow("3.5 to the even 4") << "3.5" << 4 << "";
        QTest::newRow("trailing text") << "12s" << 12 << "";
        QTest::newRow("blanks inside") << " 1 2 " << 12 << "";
        QTest::newRow("hexadecimal") << "&H10" << 16 << "";
        QTest::newRow("32 is the last") << "32" << 32 << "";
        QTest::newRow("empty") << "" << -1 << kNoInterval;
        QTest::newRow("negative") << "-1" << -1 << kBadInterval;
        QTest::newRow("33 overflows 16 bits in ms") << "33" << -1 << kBadInterval;
        QTest::newRow("beyond 16 bits") << "99999" << -1 << kBadInterval;
    }

    void okTakesTheInterval() {
        QFETCH(QString, entry);
        QFETCH(int, seconds);
        QFETCH(QString, message);
        loadSettings({1});
        auto dialog = openDialog();
        control<QLineEdit>(dialog.get(), "txt_reloadtime")->setText(entry);
        // Changes of the other controls go with the interval, or not at all.
        control<QCheckBox>(dialog.get(), "chk_logging")->setChecked(true);
        control<QComboBox>(dialog.get(), "cmb_comports")->setCurrentIndex(0);
        clickOk(dialog.get());

        if (seconds < 0) {
            QCOMPARE(shown_.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(shown_[0].text), message);
            QCOMPARE(shown_[0].icon, MessageIcon::None);
            QVERIFY(dialog->isVisible());
            QCOMPARE(settings_.RefreshSeconds, std::int16_t(9));
            QCOMPARE(settings_.LoggingEnabled, false);
            QCOMPARE(settings_.ComPortNumber, std::int16_t(4));
            QVERIFY(intervals_.empty());
            return;
        }
        QVERIFY(shown_.empty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(settings_.RefreshSeconds, std::int16_t(seconds));
        QCOMPARE(intervals_, std::vector<int>({seconds * 1000}));
        QCOMPARE(settings_.LoggingEnabled, true);
        QCOMPARE(settings_.ComPortNumber, std::int16_t(1));
    }

    void okTakesThePort_data() {
        QTest::addColumn<QString>("typed");  // empty: the list entry COM12 is chosen, "-": nothing chosen
        QTest::addColumn<int>("port");       // -1: refused
        QTest::newRow("entry COM12") << "" << 12;
        QTest::newRow("no choice") << "-" << 4;
        QTest::newRow("blanks only") << "   " << 4;
        QTest::newRow("typed com7") << "com7" << 7;
        QTest::newRow("typed with blanks") << " COM5 " << 5;
        QTest::newRow("no COM") << "abc" << -1;
        QTest::newRow("no number") << "COM" << -1;
        QTest::newRow("port 0") << "COM0" << -1;
        QTest::newRow("trailing text") << "COM1x" << -1;
        QTest::newRow("beyond 16 bits") << "COM40000" << -1;
        QTest::newRow("no device above 16") << "COM17" << -1;
    }

    void okTakesThePort() {
        QFETCH(QString, typed);
        QFETCH(int, port);
        loadSettings({1, 12});
        auto dialog = openDialog();
        auto* list = control<QComboBox>(dialog.get(), "cmb_comports");
        QCOMPARE(entries(list), QStringList({"COM1", "COM12"}));
        if (typed.isEmpty()) {
            list->setCurrentIndex(1);
        } else if (typed != "-") {
            list->setEditText(typed);
        }
        clickOk(dialog.get());

        if (port < 0) {
            QCOMPARE(shown_.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(shown_[0].text), QString(kBadPort));
            QVERIFY(dialog->isVisible());
            QCOMPARE(settings_.ComPortNumber, std::int16_t(4));
            QCOMPARE(settings_.RefreshSeconds, std::int16_t(9));
            QVERIFY(intervals_.empty());
            return;
        }
        QVERIFY(shown_.empty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(settings_.ComPortNumber, std::int16_t(port));
    }

    void loggingCheckBoxBothWays_data() {
        QTest::addColumn<bool>("logging");
        QTest::newRow("on, then off") << true;
        QTest::newRow("off, then on") << false;
    }

    void loggingCheckBoxBothWays() {
        QFETCH(bool, logging);
        loadSettings({1}, std::string("COMPort=4\r\nAkInterval=9\r\nLogging=") + (logging ? "True" : "False") + "\r\n");
        auto dialog = openDialog();
        auto* box = control<QCheckBox>(dialog.get(), "chk_logging");
        QCOMPARE(box->isChecked(), logging);
        box->click();
        clickOk(dialog.get());
        QCOMPARE(settings_.LoggingEnabled, !logging);
    }

    void cancellingChangesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Abbrechen") << "Abbrechen";
        QTest::newRow("close box") << "close box";
        QTest::newRow("Escape") << "Escape";
    }

    void cancellingChangesNothing() {
        QFETCH(QString, how);
        loadSettings({1, 3});
        auto dialog = openDialog();
        control<QComboBox>(dialog.get(), "cmb_comports")->setCurrentIndex(1);
        control<QLineEdit>(dialog.get(), "txt_reloadtime")->setText("3");
        control<QCheckBox>(dialog.get(), "chk_logging")->setChecked(true);
        if (how == "Abbrechen") {
            control<QPushButton>(dialog.get(), "cmd_abbrechen")->click();
        } else if (how == "close box") {
            dialog->close();
        } else {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        }
        QVERIFY(!dialog->isVisible());
        QCOMPARE(settings_.ComPortNumber, std::int16_t(4));
        QCOMPARE(settings_.RefreshSeconds, std::int16_t(9));
        QCOMPARE(settings_.LoggingEnabled, false);
        QVERIFY(intervals_.empty());
        QVERIFY(shown_.empty());
    }

    void focusOrder() {
        loadSettings({1});
        auto dialog = openDialog();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        control<QComboBox>(dialog.get(), "cmb_comports")->setFocus();
        QStringList order;
        for (int i = 0; i < 5; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            // The combo box's text field is its own child.
            while (focused->objectName().isEmpty() && focused->parentWidget()) focused = focused->parentWidget();
            order << focused->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, QStringList({"cmb_comports", "txt_reloadtime", "cmd_abbrechen", "cmd_ok", "chk_logging"}));
    }

    void refusedPermissionIsExplained() {
        const group* devices = test::deviceGroup();
        if (!devices) QSKIP("no group here but root's to give the devices to");
        test::TempDir dir;
        // Devices as a system has them: two for the serial devices' group, one for its owner alone.
        dir.write("ttyUSB0", "");
        dir.write("ttyUSB1", "");
        // A device name that looks like markup is shown as it is.
        const std::string markup = "<b>ttyS0<img src=x>";
        dir.write(markup, "");
        const std::string usb0 = dir.str() + "/ttyUSB0";
        const std::string usb1 = dir.str() + "/ttyUSB1";
        const std::string s0 = dir.str() + "/" + markup;
        for (const std::string& path : {usb0, usb1}) {
            QVERIFY(::chown(path.c_str(), static_cast<uid_t>(-1), devices->gr_gid) == 0);
            QVERIFY(::chmod(path.c_str(), 0660) == 0);
        }
        QVERIFY(::chmod(s0.c_str(), 0600) == 0);

        settings_ = Settings{};
        settings_.SettingsDir = dir.str();
        settings_.PortSettings = "19200,N,8,1";
        settings_.SerialDevices = {{1, s0}, {5, usb0}, {6, usb1}, {7, dir.str() + "/ttyUSB2"}};
        RefusingPort refusing;
        refusing.refused = {{1, PortError::NoPermission},
                            {5, PortError::NoPermission},
                            {6, PortError::NoPermission},
                            {7, PortError::NoDevice}};
        SharedPort shared(refusing);
        frmEinstellungen dialog(settings_, shared, [](int) {});
        dialog.show();

        // The ports that did open are listed; the refused ones are not, and no message box appears.
        QVERIFY(!entries(control<QComboBox>(&dialog, "cmb_comports")).contains("COM5"));
        QVERIFY(shown_.empty());
        auto* note = control<QLabel>(&dialog, "lbl_hinweis");
        QVERIFY(note->isVisible());
        const QString group = QString::fromLocal8Bit(devices->gr_name);
        QCOMPARE(note->textFormat(), Qt::PlainText);
        QCOMPARE(note->text().split('\n'),
                 QStringList({QString::fromUtf8("COM1 (%1): Keine Berechtigung. Zugriffsrechte des Geräts prüfen.")
                                  .arg(QString::fromStdString(s0)),
                              QString::fromUtf8("COM5 (%1), COM6 (%2): Keine Berechtigung. Benutzer zur Gruppe %3 "
                                                "hinzufügen und neu anmelden.")
                                  .arg(QString::fromStdString(usb0), QString::fromStdString(usb1), group)}));
        // The window grows to show the note in full below the buttons.
        QVERIFY(note->geometry().top() > control<QPushButton>(&dialog, "cmd_ok")->geometry().bottom());
        QVERIFY(dialog.height() > note->geometry().bottom());
    }

    void emptyProbeSaysHowToGiveAPort() {
        loadSettings({});
        auto dialog = openDialog();
        auto* note = control<QLabel>(dialog.get(), "lbl_hinweis");
        QVERIFY(note->isVisible());
        // The settings file by its full path, selectable so that it can be copied.
        QCOMPARE(note->text(), QString::fromUtf8("Keine serielle Schnittstelle gefunden. Bitte den RS485-Adapter "
                                                 "anschließen oder in %1 unter „Schnittstellen“ ein "
                                                 "Gerät eintragen (etwa COM5=/dev/ttyUSB0) und danach die "
                                                 "Einstellungen neu öffnen.")
                                   .arg(QString::fromStdString(settingsFilePath(settings_))));
        QVERIFY(note->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(note->geometry().top() > control<QPushButton>(dialog.get(), "cmd_ok")->geometry().bottom());
        QVERIFY(dialog->height() > note->geometry().bottom());
        // Nothing to choose, so no device line.
        QVERIFY(!control<QLabel>(dialog.get(), "lbl_geraet")->isVisible());
        QVERIFY(shown_.empty());
    }

    void deviceLineFollowsTheChoice() {
        loadSettings({1, 3});
        auto dialog = openDialog();
        auto* list = control<QComboBox>(dialog.get(), "cmb_comports");
        auto* line = control<QLabel>(dialog.get(), "lbl_geraet");
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QString());
        // The line has a row of its own below the list: the frames below it and the window moved down.
        QVERIFY(line->mapTo(dialog.get(), QPoint(0, 0)).y() > list->mapTo(dialog.get(), QPoint(0, list->height())).y());
        QVERIFY(control<QWidget>(dialog.get(), "frame_refresh")->y() >
                line->mapTo(dialog.get(), QPoint(0, line->height())).y());
        QVERIFY(control<QPushButton>(dialog.get(), "cmd_ok")->geometry().bottom() < dialog->height());
        QVERIFY(!control<QLabel>(dialog.get(), "lbl_hinweis")->isVisible());

        list->setCurrentIndex(1);
        QCOMPARE(line->text(), deviceLine(ptys_[3]->path()));
        list->setEditText(" com1");
        QCOMPARE(line->text(), deviceLine(ptys_[1]->path()));
        QCOMPARE(shownToolTip(line->toolTip()), deviceLine(ptys_[1]->path()));
        // A port that is not listed has nothing to show.
        list->setEditText("COM5");
        QCOMPARE(line->text(), QString());
    }

    // A device path from the settings file that looks like markup: the list's tooltip and the device
    // line show it as the text it is.
    void deviceTextsAreShownAsText() {
        loadSettings({1});
        const QString markup = QStringLiteral("<b>COM<img src=x>");
        QVERIFY(
            QFile::link(QString::fromStdString(ptys_[1]->path()), QString::fromStdString(dir_->str()) + "/" + markup));
        settings_.SerialDevices[1] = markup.toStdString();
        com_->setDeviceMap(settings_.SerialDevices, settings_.SettingsDir);
        auto dialog = openDialog();
        auto* list = control<QComboBox>(dialog.get(), "cmb_comports");
        QCOMPARE(entries(list), QStringList({"COM1"}));
        const QString shown = deviceLine(dir_->str() + "/" + markup.toStdString());
        QCOMPARE(shownToolTip(list->itemData(0, Qt::ToolTipRole).toString()), shown);
        list->setCurrentIndex(0);
        auto* line = control<QLabel>(dialog.get(), "lbl_geraet");
        QCOMPARE(line->textFormat(), Qt::PlainText);
        // The long temporary path may be shortened in the middle; its end and the tooltip show all of it.
        QVERIFY2(line->text().endsWith(markup), qPrintable(line->text()));
        QCOMPARE(shownToolTip(line->toolTip()), shown);
    }

    // The simulation and a gateway are listed with what they are, on Com as the program has it; a bad
    // entry is left out and the note names it with what is wrong.
    void mappedEntriesSayWhatTheyAre() {
        loadSettings({1});
        port_.reset();
        ui::ProgramPort com;
        LoadSettings(settings_, com);
        settings_.SerialDevices[2] = "simulation:30";
        settings_.SerialDevices[3] = "tcp:127.0.0.1:4001";
        settings_.SerialDevices[4] = "tcp:";
        settings_.SerialDevices[5] = "simulation:0";
        com.configure(ui::portSetupFrom(settings_));
        port_ = std::make_unique<SharedPort>(com);
        auto dialog = openDialog();
        auto* list = control<QComboBox>(dialog.get(), "cmb_comports");
        QCOMPARE(entries(list), QStringList({"COM1", "COM2", "COM3"}));
        QCOMPARE(shownToolTip(list->itemData(0, Qt::ToolTipRole).toString()), deviceLine(ptys_[1]->path()));
        QCOMPARE(shownToolTip(list->itemData(1, Qt::ToolTipRole).toString()),
                 QString::fromUtf8("COM2 \u2013 Simulierte Anlage, 30-fach"));
        QCOMPARE(shownToolTip(list->itemData(2, Qt::ToolTipRole).toString()),
                 QString::fromUtf8("COM3 \u2013 Gateway 127.0.0.1:4001"));
        list->setCurrentIndex(1);
        QCOMPARE(control<QLabel>(dialog.get(), "lbl_geraet")->text(),
                 QString::fromUtf8("COM2 \u2013 Simulierte Anlage, 30-fach"));
        auto* note = control<QLabel>(dialog.get(), "lbl_hinweis");
        QVERIFY(note->isVisible());
        const QStringList lines = note->text().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("COM4 (tcp:): Portnummer fehlt")), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QString::fromUtf8("COM5 (simulation:0): Geschwindigkeit \u201E0\u201C")),
                 qPrintable(lines[1]));
        QVERIFY(shown_.empty());
        dialog.reset();
        port_.reset();
    }

    // A gateway's host name that the resolver does not find is named in the note once the answer
    // comes; the gateway stays listed. An address and a name that is found add nothing, and an answer
    // that comes after the dialog closed goes nowhere.
    void gatewayHostsNotFoundAreNamed() {
        loadSettings({});
        settings_.SerialDevices[3] = "tcp:gw.anlage.example:4001";
        settings_.SerialDevices[4] = "tcp:[::1]:4001";
        settings_.SerialDevices[5] = "tcp:gw2.anlage.example:4001";
        std::vector<std::string> asked;
        // The resolver's answers come later, as a real one's do: only gw.anlage.example is not found.
        const ui::HostLookup lookUp = [&asked](const std::string& host, QObject* context,
                                               std::function<void(bool)> done) {
            asked.push_back(host);
            QTimer::singleShot(0, context, [host, done] { done(host != "gw.anlage.example"); });
        };
        auto dialog = std::make_unique<frmEinstellungen>(
            settings_, *port_, [](int) {}, nullptr, lookUp);
        dialog->show();
        QCOMPARE(asked, std::vector<std::string>({"gw.anlage.example", "::1", "gw2.anlage.example"}));
        auto* list = control<QComboBox>(dialog.get(), "cmb_comports");
        QCOMPARE(entries(list), QStringList({"COM3", "COM4", "COM5"}));
        auto* note = control<QLabel>(dialog.get(), "lbl_hinweis");
        QVERIFY(!note->isVisible());
        const int heightBefore = dialog->height();
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), QString::fromUtf8("COM3 (tcp:gw.anlage.example:4001): Rechnername "
                                                 "\u201Egw.anlage.example\u201C wurde nicht gefunden."));
        QVERIFY(dialog->height() > heightBefore);
        QVERIFY(note->geometry().bottom() < dialog->height());

        // Closed before the resolver answers: nothing is left to call.
        dialog = std::make_unique<frmEinstellungen>(
            settings_, *port_, [](int) {}, nullptr, lookUp);
        dialog.reset();
        QCoreApplication::processEvents();

        // The system's resolver takes an address without asking anyone.
        bool found = false;
        QObject context;
        ui::systemHostLookup()("::1", &context, [&found](bool f) { found = f; });
        QTRY_VERIFY(found);
        QVERIFY(shown_.empty());
    }

    // With the main window's own interval setter: 0 stops the ticks of a running refresh, which stays
    // switched on, and a later interval starts them again.
    void zeroIntervalPausesARunningRefresh() {
        test::TempDir dir;
        dir.write("Einstellungen.ini",
                  "[Programm]\r\nCOMPort=1\r\nAkInterval=2\r\nLogging=False\r\n[Heizung]\r\nAdresse=1\r\n"
                  "[Regler]\r\nAdresse=2\r\n[Schnittstellen]\r\nCOM1=" +
                      dir.str() + "/missing\r\n");
        Program program(dir.str());
        frmMain window(program);
        auto* reload = window.findChild<QTimer*>(QStringLiteral("tmr_reload"));
        auto* refresh = window.findChild<QAction*>(QStringLiteral("mnu_aktualisieren"));
        window.refreshToggle().toggle();
        QVERIFY(reload->isActive() && refresh->isChecked());

        const auto applyInterval = [&](const QString& entry) {
            frmEinstellungen dialog(
                program.settings(), window.port(), [&window](int ms) { window.setReloadInterval(ms); }, &window);
            dialog.show();
            control<QLineEdit>(&dialog, "txt_reloadtime")->setText(entry);
            clickOk(&dialog);
        };
        applyInterval("0");
        QCOMPARE(program.settings().RefreshSeconds, std::int16_t(0));
        QVERIFY(!reload->isActive());
        QVERIFY(refresh->isChecked());
        applyInterval("5");
        QVERIFY(reload->isActive());
        QCOMPARE(reload->interval(), 5000);
        QVERIFY(refresh->isChecked());
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
