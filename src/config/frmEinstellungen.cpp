// The program settings dialog: its controls, and what the core's port probe and OK's checks decide.
#include "config/frmEinstellungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <optional>
#include <string>
#include <utility>

#include "ui/Cp1252.h"
#include "ui/DialogKeys.h"
#include "ui/MessageBox.h"
#include "ui/ProgramPort.h"
#include "ui/Twips.h"

namespace vemro {

namespace {

// The device line's row below the port list.
constexpr int kDeviceLineTop = 720;
constexpr int kDeviceLineHeight = 255;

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

// A caption that Arial draws wider than its control gets a smaller size rather than
// being cut off at its designed width.
void fitCaption(QWidget* control) {
    constexpr double kSmallestPoints = 6;
    QFont font = control->font();
    while (control->sizeHint().width() > control->width() && font.pointSizeF() > kSmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        control->setFont(font);
    }
}

// Texts from a device, the settings file or the system as a tooltip: a tooltip that looks like markup
// is drawn as rich text, so the text goes in escaped and is shown as it is.
QString plainToolTip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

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
    ui::useDialogKeys(this);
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
    connect(cmb_comports_, &QComboBox::currentTextChanged, this, &frmEinstellungen::showDevice);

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

    // Made after the captions are fitted: its texts vary and are shortened rather than shrunk.
    lbl_geraet_ = control<QLabel>(comPort, "lbl_geraet", 720, kDeviceLineTop, 3375, kDeviceLineHeight);
    lbl_geraet_->setTextFormat(Qt::PlainText);
    lbl_geraet_->hide();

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
    // The probe's port while a session holds Com, over the same devices as Com.
    ui::ProgramPort spare;
    ui::setDeviceTable(spare, settings_.SerialDevices, settings_.SettingsDir);
    const ui::SystemDeviceCatalogue catalogue(settings_.SerialDevices, settings_.SettingsDir);
    probe_ = vemro::FillComPortList(port_, spare, settings_, catalogue);

    for (const ProbedPort& p : probe_.ports) {
        cmb_comports_->addItem(ui::fromCp1252(comPortEntry(p.number)));
        cmb_comports_->setItemData(cmb_comports_->count() - 1, plainToolTip(ui::fromCp1252(deviceLine(p.facts))),
                                   Qt::ToolTipRole);
    }
    // With entries to choose from, the window grows by the device line's row below the list.
    if (!probe_.ports.empty()) {
        makeRoom(kDeviceLineTop, kDeviceLineHeight);
        lbl_geraet_->show();
    }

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
    const QString line = p ? ui::fromCp1252(deviceLine(p->facts)) : QString();
    // A long by-id path does not fit the row: it is shortened in the middle, and the tooltip has it all.
    lbl_geraet_->setText(QFontMetrics(lbl_geraet_->font()).elidedText(line, Qt::ElideMiddle, lbl_geraet_->width()));
    lbl_geraet_->setToolTip(line.isEmpty() ? QString() : plainToolTip(line));
}

void frmEinstellungen::cmd_ok_Click() {
    const SettingsEntries entries{ui::toCp1252(txt_reloadtime_->text()), ui::toCp1252(cmb_comports_->currentText()),
                                  chk_logging_->isChecked()};
    if (const std::optional<std::string> refusal = ApplySettingsEntries(settings_, entries, setReloadInterval_)) {
        ui::showMessage(this, *refusal, MessageIcon::None);
        return;
    }
    accept();
}

}  // namespace vemro
