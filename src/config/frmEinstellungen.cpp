// The program settings dialog: its controls, the port probe and the checks of OK.
#include "config/frmEinstellungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "config/Conversions.h"
#include "ui/Cp1252.h"
#include "ui/MessageBox.h"
#include "ui/ProgramPort.h"
#include "ui/Twips.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#endif

namespace vemro {

namespace {

constexpr std::int16_t kFirstComPort = 1;
constexpr std::int16_t kLastComPort = 16;
constexpr std::int16_t kMaxRefreshSeconds = 32;  // 32 * 1000 ms is the last interval that fits 16 bits
constexpr int kMillisecondsPerSecond = 1000;

constexpr char kIntervalMissing[] = "Bitte Aktualisierung eintragen";
constexpr char kIntervalOutOfRange[] = "Bitte eine Aktualisierung von 0 bis 32 Sekunden eintragen";
constexpr char kPortUnknown[] = "Bitte einen COM-Port wie COM1 eintragen";

QString text(const char* cp1252) { return ui::fromCp1252(cp1252); }

QGroupBox* frame(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                 int height) {
    auto* f = new QGroupBox(text(caption), parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(ui::twipsRect(left, top, width, height));
    return f;
}

QLabel* label(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height) {
    auto* l = new QLabel(text(caption), parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(ui::twipsRect(left, top, width, height));
    return l;
}

template <typename Control>
Control* control(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* c = new Control(parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(ui::twipsRect(left, top, width, height));
    return c;
}

// A caption that Arial draws wider than the form's original type did gets a smaller size rather than
// being cut off at its designed width.
void fitCaption(QWidget* control) {
    constexpr double kSmallestPoints = 6;
    QFont font = control->font();
    while (control->sizeHint().width() > control->width() && font.pointSizeF() > kSmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        control->setFont(font);
    }
}

// The interval as OK takes it: the number at the start of the text, halves to the even neighbour.
// The original had no range check, yet formed the timer's milliseconds as a 16-bit number (at most
// 32 s) and the timer takes no negative interval: outside 0 to 32 s the entry is refused, as an empty
// one is, instead of overflowing or being clamped to an interval nobody chose.
std::optional<std::int16_t> refreshSecondsFrom(const std::string& entry) {
    const std::optional<double> number = Val(entry);
    const std::optional<std::int16_t> seconds = number ? toInt16(*number) : std::nullopt;
    if (!seconds || *seconds < 0 || *seconds > kMaxRefreshSeconds) return std::nullopt;
    return seconds;
}

// The port number of an entry "COM" + number. The original took whatever followed the first three
// characters and failed with a run-time error on anything that was not a number; here "COM" in any
// letter case followed by a number from 1 is accepted (blanks around it aside) and every other text
// is refused with a message, so that a mistyped port neither goes unnoticed nor ends the program.
std::optional<std::int16_t> comPortNumberFrom(const QString& entry) {
    const QString trimmed = entry.trimmed();
    if (!trimmed.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return std::nullopt;
    const QString digits = trimmed.mid(3);
    if (digits.isEmpty()) return std::nullopt;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (!ok || number < 1 || number > INT16_MAX) return std::nullopt;
    return static_cast<std::int16_t>(number);
}

// What the list says of an entry: the device behind it and, where the system knows them, the adapter's
// description and manufacturer.
QString deviceToolTip(const ui::ComPortDescription& d) {
    QString tip = QString::fromStdString(d.device);
    if (!d.description.empty()) tip += QLatin1String(": ") + QString::fromStdString(d.description);
    if (!d.manufacturer.empty()) tip += QLatin1String(" (") + QString::fromStdString(d.manufacturer) + ')';
    return tip;
}

// What lets this user open `device`: membership in the group that may read and write it, where there
// is such a group (root's group is no remedy); otherwise only a change of the device's permissions.
QString permissionRemedy(const std::string& device) {
#ifndef _WIN32
    struct stat st {};
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    if (::stat(device.c_str(), &st) == 0 && st.st_gid != 0 && (st.st_mode & kGroupReadWrite) == kGroupReadWrite) {
        const group* g = ::getgrgid(st.st_gid);
        const QString name = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
        return text("Benutzer zur Gruppe ") + name + text(" hinzuf\xFC" "gen und neu anmelden.");
    }
#else
    (void)device;
#endif
    return text("Zugriffsrechte des Ger\xE4" "ts pr\xFC" "fen.");
}

}  // namespace

frmEinstellungen::frmEinstellungen(Settings& settings, SharedPort& port, ReloadIntervalSetter setReloadInterval,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      port_(port),
      setReloadInterval_(std::move(setReloadInterval)) {
    buildControls();

    FillComPortList();
    txt_reloadtime_->setText(QString::number(settings_.RefreshSeconds));
    chk_logging_->setChecked(settings_.LoggingEnabled);
    // The current port is not preselected: an untouched list leaves it as it is.
    cmb_comports_->setCurrentIndex(-1);
    cmb_comports_->clearEditText();
}

void frmEinstellungen::buildControls() {
    setObjectName(QStringLiteral("frmEinstellungen"));
    setWindowTitle(text("Einstellungen"));
    // The layout is measured for the forms' small sans-serif type; Arial 8.25 has its widths.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    setFont(font);
    setFixedSize(ui::twips(4215), ui::twips(3855));
    move(ui::twips(7380), ui::twips(4905));

    QGroupBox* comPort = frame(this, "frame_comport", "Com Port", 0, 0, 4215, 975);
    label(comPort, "lbl_comport", "COM-Port:", 720, 405, 735, 255);
    cmb_comports_ = control<QComboBox>(comPort, "cmb_comports", 1560, 360, 2055, 315);
    cmb_comports_->setEditable(true);
    cmb_comports_->setInsertPolicy(QComboBox::NoInsert);
    cmb_comports_->setToolTip(text("W\xE4" "hlen sie den COM-Port des RS485 Adapters aus"));

    QGroupBox* refresh = frame(this, "frame_refresh", "Aktualisierung", 0, 1080, 4215, 1215);
    label(refresh, "Label1", "Alle ", 720, 405, 375, 255);
    txt_reloadtime_ = control<QLineEdit>(refresh, "txt_reloadtime", 1080, 360, 855, 285);
    label(refresh, "Label2", "Sekunden neue Werte", 2040, 405, 1695, 255);
    label(refresh, "Label3", "von den Modulen holen.", 720, 720, 3015, 255);

    QGroupBox* logging = frame(this, "frame_logging", "Logging", 0, 2400, 4215, 735);
    chk_logging_ = control<QCheckBox>(logging, "chk_logging", 120, 360, 3975, 255);
    chk_logging_->setText(text("Temperaturen speichern (nur wenn Aktualisiert wird)"));

    cmd_ok_ = control<QPushButton>(this, "cmd_ok", 120, 3240, 1815, 495);
    cmd_ok_->setText(text("OK"));
    connect(cmd_ok_, &QPushButton::clicked, this, &frmEinstellungen::cmd_ok_Click);
    cmd_abbrechen_ = control<QPushButton>(this, "cmd_abbrechen", 2160, 3240, 1935, 495);
    cmd_abbrechen_->setText(text("Abbrechen"));
    connect(cmd_abbrechen_, &QPushButton::clicked, this, &QDialog::reject);

    for (QLabel* l : findChildren<QLabel*>()) fitCaption(l);
    fitCaption(chk_logging_);

    lbl_hinweis_ = control<QLabel>(this, "lbl_hinweis", 120, 3840, 3975, 255);
    lbl_hinweis_->setTextFormat(Qt::PlainText);
    lbl_hinweis_->setWordWrap(true);
    lbl_hinweis_->hide();

    setTabOrder(cmb_comports_, txt_reloadtime_);
    setTabOrder(txt_reloadtime_, cmd_abbrechen_);
    setTabOrder(cmd_abbrechen_, cmd_ok_);
    setTabOrder(cmd_ok_, chk_logging_);
}

void frmEinstellungen::FillComPortList() {
    // A session that holds Com belongs to a polling cycle or a module dialog waiting for an answer
    // below this dialog: closing its port would break that exchange. Its port is listed, since it is
    // present, and stays untouched; the other numbers are tried on a port object of their own with the
    // same device table, which the holder never notices. Without a holder the probe uses Com itself.
    const bool held = port_.held();
    const std::int16_t heldNumber = held ? port_.com().commPort() : 0;
    std::optional<ui::ProgramPort> spare;
    if (held) {
        spare.emplace();
        ui::setDeviceTable(*spare, settings_.SerialDevices, settings_.SettingsDir);
    }
    SerialPort& probe = held ? static_cast<SerialPort&>(*spare) : port_.com();

    // Devices this user may not open, by what would let them, in the order of the probe.
    std::vector<std::pair<QString, QStringList>> refused;
    // Asking the system about a device takes a while; only listed and refused ports need it.
    const auto describe = [this](std::int16_t n) {
        return ui::describePort(n, settings_.SerialDevices, settings_.SettingsDir);
    };
    const auto list = [&](std::int16_t n) {
        cmb_comports_->addItem(QStringLiteral("COM%1").arg(n));
        cmb_comports_->setItemData(cmb_comports_->count() - 1, deviceToolTip(describe(n)), Qt::ToolTipRole);
    };
    for (std::int16_t n = kFirstComPort; n <= kLastComPort; ++n) {
        if (held && n == heldNumber) {
            list(n);
            continue;
        }
        // Every step is tried; the first failure keeps the port off the list. A port left open by
        // nobody is closed before its number changes, so that the new number takes.
        ErrorState errors;
        if (probe.isOpen()) errors.note(probe.close());
        errors.note(probe.setCommPort(n));
        errors.note(probe.setSettings(settings_.PortSettings));
        errors.note(probe.setHandshaking(0));
        errors.note(probe.setInputMode(0));
        const PortError opened = probe.open();
        errors.note(opened);
        const bool present = !errors.failed();
        // Closed whatever failed: the probe leaves the port object closed.
        if (probe.isOpen()) (void)probe.close();
        if (present) {
            list(n);
        } else if (opened == PortError::NoPermission) {
            const std::string device = describe(n).device;
            const QString remedy = permissionRemedy(device);
            auto same = std::find_if(refused.begin(), refused.end(), [&](const auto& r) { return r.first == remedy; });
            if (same == refused.end()) same = refused.insert(refused.end(), {remedy, {}});
            same->second << QString::fromStdString(device);
        }
    }

    if (refused.empty()) return;
    QStringList lines;
    for (const auto& [remedy, devices] : refused) {
        lines << text("Keine Berechtigung f\xFC" "r ") + devices.join(QLatin1String(", ")) + QLatin1String(": ") +
                     remedy;
    }
    lbl_hinweis_->setText(lines.join('\n'));
    // The note needs room the designed window does not have: the window grows below its buttons.
    const int noteHeight = lbl_hinweis_->heightForWidth(lbl_hinweis_->width());
    lbl_hinweis_->resize(lbl_hinweis_->width(), noteHeight);
    lbl_hinweis_->show();
    setFixedHeight(lbl_hinweis_->geometry().bottom() + 1 + ui::twips(120));
}

void frmEinstellungen::cmd_ok_Click() {
    // Every entry is checked before any is applied, so a refused entry leaves everything as it was.
    const std::string interval = ui::toCp1252(txt_reloadtime_->text());
    if (interval.empty()) {
        ui::showMessage(this, kIntervalMissing, MessageIcon::None);
        return;
    }
    const std::optional<std::int16_t> seconds = refreshSecondsFrom(interval);
    if (!seconds) {
        ui::showMessage(this, kIntervalOutOfRange, MessageIcon::None);
        return;
    }
    // A text of blanks alone is no choice, as an empty one is not.
    const QString portEntry = cmb_comports_->currentText().trimmed();
    std::optional<std::int16_t> portNumber;
    if (!portEntry.isEmpty()) {
        portNumber = comPortNumberFrom(portEntry);
        if (!portNumber) {
            ui::showMessage(this, kPortUnknown, MessageIcon::None);
            return;
        }
    }

    settings_.RefreshSeconds = *seconds;
    setReloadInterval_(*seconds * kMillisecondsPerSecond);
    settings_.LoggingEnabled = chk_logging_->isChecked();
    if (portNumber) settings_.ComPortNumber = *portNumber;
    accept();
}

}  // namespace vemro
