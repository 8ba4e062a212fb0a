// The controller settings dialog: its designed layout and the controller-type boxes.
#include "modules/frmRegler.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "modules/DialogTables.h"
#include "ui/Cp1252.h"

namespace vemro {

namespace {

// The numbers are left, top, width and height. The four frames are placed in the dialog and
// stacked downwards, while the controls inside a frame count from that frame's corner: both check
// boxes have top 400, though their frames start at 0 and 960.
constexpr ControlLayout kFramePregler{"frame_pregler", "P-Regler", 0, 0, 4215, 855};
constexpr ControlLayout kChkPregler{"chk_pregler", "P-Regler Aktiv", 240, 400, 1575, 255};
constexpr ControlLayout kLblKfaktor{"lbl_kfaktor", "K-Faktor:", 2400, 405, 735, 255,
                                    "Verst\xE4" "rkungsfaktor im Regler"};
constexpr ControlLayout kTxtKfaktor{"", "", 3120, 360, 855, 285, {}, "kfaktor"};

constexpr ControlLayout kFrameZweipunkt{"frame_zweipunktregler", "2-Punkt-Regler", 0, 960, 4215, 855};
constexpr ControlLayout kChkZpregler{"chk_zpregler", "2-Punkt-Regler Aktiv", 240, 400, 1815, 255};
// The tooltips of Hysterese and Referenzspannung are our own.
constexpr ControlLayout kLblHysterese{"lbl_hysterese", "Hysterese:", 2280, 405, 735, 255,
                                      "Schaltabstand des 2-Punkt-Reglers um die Solltemperatur"};
constexpr ControlLayout kTxtHysterese{"", "", 3120, 360, 855, 285, {}, "hysterese"};

constexpr ControlLayout kFrameErweitert{"frame_erweitert", "Erweiterte Einstellungen", 0, 1920, 4215, 735};
constexpr ControlLayout kLblVref{"lbl_referenzspannung", "Referenzspannung:", 720, 285, 1455, 255,
                                 "Referenzspannung des Reglermoduls"};
constexpr ControlLayout kTxtVref{"", "", 2160, 240, 855, 285, {}, "vref"};

constexpr ControlLayout kFrameModul{"frame_modul", "Modul", 0, 2760, 4215, 855};
constexpr ControlLayout kStart{"opt_start", "Start", 1320, 360, 735, 255, {}, "start"};
constexpr ControlLayout kStop{"opt_stop", "Stop", 2160, 360, 735, 255, {}, "stop"};

constexpr ControlLayout kOk{"cmd_ok", "OK", 120, 3720, 1815, 495};
constexpr ControlLayout kAbbrechen{"cmd_abbrechen", "Abbrechen", 2160, 3720, 1935, 495};
// This rectangle overlaps both buttons: it runs from 1560 to 2775 across, while OK ends at 1935
// and Abbrechen starts at 2160. It has to stay hidden for both to be fully visible.
constexpr ControlLayout kTxtTyp{"", kControllerTypeDesignedText, 1560, 3840, 1215, 285, {}, "reglertyp"};

}  // namespace

frmRegler::frmRegler(const Settings& settings, SharedPort& port, Pump& pump, ui::CtrlKeyWatcher& ctrlKeys,
                     QWidget* parent)
    : frmModuleDialog(kControllerTable, ChangeEvent::Change, settings, port, pump, &ctrlKeys, parent) {
    setObjectName(QStringLiteral("frmRegler"));
    // The first two numbers match the layout: each frame is 4215 wide, and the buttons end at 3720
    // + 495 = 4215, within the 4335.
    setDesign("Reglereinstellungen", 4215, 4335, 11775, 4395);

    QGroupBox* pregler = addFrame(kFramePregler);
    chkPregler_ = addCheckBox(pregler, kChkPregler);
    addLabel(pregler, kLblKfaktor);
    // The number passed to addField identifies the field. The fields shown use 0, 1 and 2;
    // onFieldChange recognises the hidden type field by kControllerTypeField, so the numbers must
    // stay distinct.
    QLineEdit* kfaktor = addField(pregler, 0, kTxtKfaktor);

    QGroupBox* zweipunkt = addFrame(kFrameZweipunkt);
    chkZpregler_ = addCheckBox(zweipunkt, kChkZpregler);
    addLabel(zweipunkt, kLblHysterese);
    QLineEdit* hysterese = addField(zweipunkt, 1, kTxtHysterese);

    QGroupBox* erweitert = addFrame(kFrameErweitert);
    addLabel(erweitert, kLblVref);
    QLineEdit* vref = addField(erweitert, 2, kTxtVref);

    QGroupBox* modul = addFrame(kFrameModul);
    QRadioButton* start = addOption(modul, kStart);
    QRadioButton* stop = addOption(modul, kStop);

    QPushButton* ok = addButton(this, kOk);
    QPushButton* abbrechen = addButton(this, kAbbrechen);
    connectOkAndCancel(ok, abbrechen);
    // Created after the buttons, so it lies above them, as designed; it is never visible anyway.
    addField(this, kControllerTypeField, kTxtTyp)->hide();

    // Both boxes report to eventFilter below, which compares against these two pointers, so they
    // must be set before any event is filtered.
    chkPregler_->installEventFilter(this);
    chkZpregler_->installEventFilter(this);

    // The hidden type field is left out, so the order holds just the nine controls a user can
    // reach.
    setKeyboardOrder({chkPregler_, kfaktor, chkZpregler_, hysterese, vref, start, stop, ok, abbrechen});
}

// The base class handles every field first; the type field then also updates the boxes. A text for
// which typeBoxesForReport returns nothing leaves both check marks as they are.
void frmRegler::onFieldChange(int index) {
    frmModuleDialog::onFieldChange(index);
    if (index != kControllerTypeField) return;
    // The module's report shows in the boxes; it never chooses the type.
    if (const auto boxes = typeBoxesForReport(fieldText(index))) {
        // setChecked() produces no mouse release, so a report shown here does not run
        // onTypeBoxMouseUp and does not mark the type as changed by the user.
        chkPregler_->setChecked(boxes->pRegler);
        chkZpregler_->setChecked(boxes->zweipunktRegler);
    }
}

bool frmRegler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && (watched == chkPregler_ || watched == chkZpregler_)) {
        // The box's MouseUp handler runs after its click, so the box takes the release first and
        // the handler sees its new check mark.
        watched->event(event);
        // The direct event() call above bypasses the event filters, so it does not lead back into
        // this method. The cast holds because the condition admits just the two check boxes.
        onTypeBoxMouseUp(static_cast<QCheckBox*>(watched));
        // The box has already handled this release, so true keeps Qt from delivering it a second
        // time.
        return true;
    }
    return frmModuleDialog::eventFilter(watched, event);
}

// Turns a click into the new controller type and clears the other box, so at most one stays
// checked; clicking a checked box off leaves both clear.
void frmRegler::onTypeBoxMouseUp(QCheckBox* box) {
    const bool pRegler = box == chkPregler_;
    // isChecked() is the state after the click, which is why the release must reach the box before
    // this runs.
    controllerType_ = std::string(controllerTypeAfterClick(
        pRegler ? ControllerTypeBox::PRegler : ControllerTypeBox::ZweipunktRegler, box->isChecked()));
    (pRegler ? chkZpregler_ : chkPregler_)->setChecked(false);
    // The new type is not compared with the previous one: each handled release sets the flag.
    procedure().markChanged(kControllerTypeFlag);
}

}  // namespace vemro
