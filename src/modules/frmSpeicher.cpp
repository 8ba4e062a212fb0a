// The storage tank settings dialog: its designed layout; it has no advanced section and no start/stop.
#include "modules/frmSpeicher.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "modules/DialogTables.h"

namespace vemro {

namespace {

// The frame and label names are the heater dialog's; the window was designed as a copy of it.
constexpr ControlLayout kFrame{"frame_zuendung", "Temperaturen", 0, 120, 4215, 855};
// Both tooltips are our own.
constexpr ControlLayout kLblMinimal{"lbl_gluehzeit", "Minimal:", 240, 400, 735, 255,
                                    "Untere Grenze der Speichertemperatur"};
constexpr ControlLayout kTxtMinimal{"", "", 960, 360, 855, 285, {}, "minkesseltemp"};
constexpr ControlLayout kLblMaximal{"lbl_zuendzeit", "Maximal:", 2400, 405, 735, 255,
                                    "Obere Grenze der Speichertemperatur"};
constexpr ControlLayout kTxtMaximal{"", "", 3120, 360, 855, 285, {}, "maxkesseltemp"};
constexpr ControlLayout kOk{"cmd_ok", "OK", 120, 1080, 1815, 495};
constexpr ControlLayout kAbbrechen{"cmd_abbrechen", "Abbrechen", 2160, 1080, 1935, 495};

}  // namespace

frmSpeicher::frmSpeicher(const Settings& settings, SharedPort& port, Pump& pump, QWidget* parent)
    : frmModuleDialog(kStorageTable, ChangeEvent::Change, settings, port, pump, nullptr, parent) {
    setObjectName(QStringLiteral("frmSpeicher"));
    setDesign("Speichereinstellungen", 4215, 1710, 6645, 6225);

    QGroupBox* frame = addFrame(kFrame);
    addLabel(frame, kLblMinimal);
    QLineEdit* minimal = addField(frame, 0, kTxtMinimal);
    addLabel(frame, kLblMaximal);
    QLineEdit* maximal = addField(frame, 1, kTxtMaximal);

    QPushButton* ok = addButton(this, kOk);
    QPushButton* abbrechen = addButton(this, kAbbrechen);
    connectOkAndCancel(ok, abbrechen);

    setKeyboardOrder({minimal, maximal, ok, abbrechen});
}

}  // namespace vemro
