// The program settings dialog: its controls, and what the core's port probe and OK's checks decide.
#include "gui/config/frmEinstellungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>
#include <utility>

#include "gui/toolkit/Controls.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/DialogKeys.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/ProgramPort.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

namespace {

// The device line's row below the port list.
constexpr int kDeviceLineTop = 720;
constexpr int kDeviceLineHeight = 255;

}  // namespace

frmEinstellungen::frmEinstellungen(Settings& settings, SharedPort& port, ReloadIntervalSetter setReloadInterval,
                                   QWidget* parent, const ui::HostLookup& lookUpHost)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      port_(port),
      setReloadInterval_(std::move(setReloadInterval)) {
    buildControls();

    FillComPortList();
    lookUpGateways(lookUpHost);
    txt_reloadtime_->setText(QString::number(settings_.RefreshSeconds));
    chk_logging_->setChecked(settings_.LoggingEnabled);
    // The current port is not preselected: an untouched list leaves it as it is.
    cmb_comports_->setCurrentIndex(-1);
    cmb_comports_->clearEditText();
    ui::useDialogKeys(this);
}

void frmEinstellungen::buildControls() {
    using ui::control;
    setObjectName(QStringLiteral("frmEinstellungen"));
    setWindowTitle(ui::fromCp1252("Einstellungen"));
    ui::useFormFont(this);
    setFixedSize(ui::twips(4215), ui::twips(3855));
    move(ui::twips(7380), ui::twips(4905));

    auto* comPort = control<QGroupBox>(this, {"frame_comport", "Com Port", 0, 0, 4215, 975});
    control<QLabel>(comPort, {"lbl_comport", "COM-Port:", 720, 405, 735, 255});
    cmb_comports_ = control<QComboBox>(
        comPort, {"cmb_comports", "", 1560, 360, 2055, 315, "W\xE4hlen sie den COM-Port des RS485 Adapters aus"});
    cmb_comports_->setEditable(true);
    cmb_comports_->setInsertPolicy(QComboBox::NoInsert);
    connect(cmb_comports_, &QComboBox::currentTextChanged, this, &frmEinstellungen::showDevice);

    auto* refresh = control<QGroupBox>(this, {"frame_refresh", "Aktualisierung", 0, 1080, 4215, 1215});
    control<QLabel>(refresh, {"Label1", "Alle ", 720, 405, 375, 255});
    txt_reloadtime_ = control<QLineEdit>(refresh, {"txt_reloadtime", "", 1080, 360, 855, 285});
    control<QLabel>(refresh, {"Label2", "Sekunden neue Werte", 2040, 405, 1695, 255});
    control<QLabel>(refresh, {"Label3", "von den Modulen holen.", 720, 720, 3015, 255});

    auto* logging = control<QGroupBox>(this, {"frame_logging", "Logging", 0, 2400, 4215, 735});
    chk_logging_ = control<QCheckBox>(
        logging, {"chk_logging", "Temperaturen speichern (nur wenn Aktualisiert wird)", 120, 360, 3975, 255});

    cmd_ok_ = control<QPushButton>(this, {"cmd_ok", "OK", 120, 3240, 1815, 495});
    connect(cmd_ok_, &QPushButton::clicked, this, &frmEinstellungen::applyEntries);
    cmd_abbrechen_ = control<QPushButton>(this, {"cmd_abbrechen", "Abbrechen", 2160, 3240, 1935, 495});
    connect(cmd_abbrechen_, &QPushButton::clicked, this, &QDialog::reject);

    for (QLabel* l : findChildren<QLabel*>()) ui::fitCaption(l);
    ui::fitCaption(chk_logging_);

    // Made after the captions are fitted: its texts vary and are shortened rather than shrunk.
    lbl_geraet_ = control<QLabel>(comPort, {"lbl_geraet", "", 720, kDeviceLineTop, 3375, kDeviceLineHeight});
    lbl_geraet_->hide();

    lbl_hinweis_ = control<QLabel>(this, {"lbl_hinweis", "", 120, 3840, 3975, 255});
    lbl_hinweis_->setWordWrap(true);
    // The note may name the settings file's path: it can be selected with the mouse and copied.
    lbl_hinweis_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_hinweis_->hide();

    setTabOrder(cmb_comports_, txt_reloadtime_);
    setTabOrder(txt_reloadtime_, cmd_abbrechen_);
    setTabOrder(cmd_abbrechen_, cmd_ok_);
    setTabOrder(cmd_ok_, chk_logging_);
}

void frmEinstellungen::FillComPortList() {
    // The probe's port while a session holds Com, over the same devices as Com.
    ui::ProgramPort spare;
    spare.configure(ui::portSetupFrom(settings_));
    const ui::SystemDeviceCatalogue catalogue(settings_.SerialDevices, settings_.SettingsDir);
    probe_ = vemro::FillComPortList(port_, spare, settings_, catalogue);

    for (const ProbedPort& p : probe_.ports) {
        cmb_comports_->addItem(ui::fromCp1252(comPortEntry(p.number)));
        cmb_comports_->setItemData(cmb_comports_->count() - 1, ui::plainToolTip(ui::fromCp1252(portLine(p))),
                                   Qt::ToolTipRole);
    }
    // With entries to choose from, the window grows by the device line's row below the list.
    if (!probe_.ports.empty()) {
        makeRoom(kDeviceLineTop, kDeviceLineHeight);
        lbl_geraet_->show();
    }

    showNote();
}

void frmEinstellungen::lookUpGateways(const ui::HostLookup& lookUpHost) {
    // A gateway stays listed whatever the resolver says: the name may be found later, once the network
    // is up. Only the note tells that it is not found now.
    for (const ProbedPort& p : probe_.ports) {
        if (p.facts.kind != PortKind::Gateway) continue;
        const PortEntry entry = portEntryFor(p.number, settings_.SerialDevices, settings_.SettingsDir);
        const std::string line = comPortEntry(p.number) + " (" + entry.text + "): Rechnername \x84" + entry.host +
                                 "\x93 wurde nicht gefunden.";
        lookUpHost(entry.host, this, [this, line](bool found) {
            if (found) return;
            probe_.note += (probe_.note.empty() ? "" : "\n") + line;
            showNote();
        });
    }
}

void frmEinstellungen::showNote() {
    if (probe_.note.empty()) return;
    lbl_hinweis_->setText(ui::fromCp1252(probe_.note));
    // The note needs room the designed window does not have: the window grows below its buttons.
    const int noteHeight = lbl_hinweis_->heightForWidth(lbl_hinweis_->width());
    lbl_hinweis_->resize(lbl_hinweis_->width(), noteHeight);
    lbl_hinweis_->show();
    setFixedHeight(lbl_hinweis_->geometry().bottom() + 1 + ui::twips(120));
}

void frmEinstellungen::makeRoom(int top, int rows) {
    const int y = ui::twips(top);
    const int dy = ui::twips(rows);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->y() >= y) {
            w->move(w->x(), w->y() + dy);
        } else if (w->geometry().bottom() >= y) {
            w->resize(w->width(), w->height() + dy);
        }
    }
    setFixedHeight(height() + dy);
}

void frmEinstellungen::showDevice(const QString& portText) {
    const ProbedPort* p = probe_.find(ui::toCp1252(portText));
    const QString line = p ? ui::fromCp1252(portLine(*p)) : QString();
    // A long by-id path does not fit the row: it is shortened in the middle, and the tooltip has it all.
    lbl_geraet_->setText(QFontMetrics(lbl_geraet_->font()).elidedText(line, Qt::ElideMiddle, lbl_geraet_->width()));
    lbl_geraet_->setToolTip(line.isEmpty() ? QString() : ui::plainToolTip(line));
}

void frmEinstellungen::applyEntries() {
    const SettingsEntries entries{ui::toCp1252(txt_reloadtime_->text()), ui::toCp1252(cmb_comports_->currentText()),
                                  chk_logging_->isChecked()};
    if (const std::optional<std::string> refusal = applySettingsEntries(settings_, entries, setReloadInterval_)) {
        ui::showMessage(this, *refusal, MessageIcon::None);
        return;
    }
    accept();
}

}  // namespace vemro
