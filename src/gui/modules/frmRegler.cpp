// The controller settings dialog: its designed layout and the controller-type boxes.
#include "gui/modules/frmRegler.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <vector>

#include "core/modules/ControllerType.h"
#include "core/modules/DialogTables.h"
#include "gui/toolkit/Cp1252.h"

namespace vemro {

namespace {

enum Container { Pregler, Zweipunkt, Erweitert, Dialog };

constexpr ui::ControlLayout kFramePregler{"frame_pregler", "P-Regler", 0, 0, 4215, 855};
constexpr ui::ControlLayout kChkPregler{"chk_pregler", "P-Regler Aktiv", 240, 400, 1575, 255};
constexpr ui::ControlLayout kFrameZweipunkt{"frame_zweipunktregler", "2-Punkt-Regler", 0, 960, 4215, 855};
constexpr ui::ControlLayout kChkZpregler{"chk_zpregler", "2-Punkt-Regler Aktiv", 240, 400, 1815, 255};
constexpr ui::ControlLayout kFrameErweitert{"frame_erweitert", "Erweiterte Einstellungen", 0, 1920, 4215, 735};
constexpr ui::ControlLayout kFrameModul{"frame_modul", "Modul", 0, 2760, 4215, 855};
constexpr ui::ControlLayout kStart{"opt_start", "Start", 1320, 360, 735, 255, {}, "start"};
constexpr ui::ControlLayout kStop{"opt_stop", "Stop", 2160, 360, 735, 255, {}, "stop"};
constexpr int kSnapshotRowTop = 3720;
constexpr ui::ControlLayout kOk{"cmd_ok", "OK", 120, 3720 + kSnapshotRowTwips, 1815, 495};
constexpr ui::ControlLayout kAbbrechen{"cmd_abbrechen", "Abbrechen", 2160, 3720 + kSnapshotRowTwips, 1935, 495};

// The tooltips of Hysterese and Referenzspannung are our own. The type box lies in the dialog, made
// after the buttons and so above them, as designed; it is never visible anyway.
constexpr std::array<FieldLayout, 4> kFields{{
    {Pregler, {"lbl_kfaktor", "K-Faktor:", 2400, 405, 735, 255, "Verst\xE4rkungsfaktor im Regler"}, 3120, 360},
    {Zweipunkt,
     {"lbl_hysterese", "Hysterese:", 2280, 405, 735, 255, "Schaltabstand des 2-Punkt-Reglers um die Solltemperatur"},
     3120,
     360},
    {Erweitert,
     {"lbl_referenzspannung", "Referenzspannung:", 720, 285, 1455, 255, "Referenzspannung des Reglermoduls"},
     2160,
     240},
    {Dialog, {}, 1560, 3840, 1215, kControllerTypeDesignedText},
}};
static_assert(kFields.size() == kControllerTags.size(), "one field for each tag of the controller table");

}  // namespace

frmRegler::frmRegler(const Settings& settings, SharedPort& port, Pump& pump, ui::CtrlKeyWatcher& ctrlKeys,
                     QWidget* parent)
    : frmModuleDialog(kControllerTable, ChangeEvent::Change, settings, port, pump, &ctrlKeys, parent) {
    setObjectName(QStringLiteral("frmRegler"));
    setDesign("Reglereinstellungen", 4215, 4335 + kSnapshotRowTwips, 11775, 4395);

    auto* pregler = add<QGroupBox>(this, kFramePregler);
    chkPregler_ = add<QCheckBox>(pregler, kChkPregler);
    auto* zweipunkt = add<QGroupBox>(this, kFrameZweipunkt);
    chkZpregler_ = add<QCheckBox>(zweipunkt, kChkZpregler);
    auto* erweitert = add<QGroupBox>(this, kFrameErweitert);
    auto* modul = add<QGroupBox>(this, kFrameModul);
    QRadioButton* start = add<QRadioButton>(modul, kStart);
    QRadioButton* stop = add<QRadioButton>(modul, kStop);
    setStartStopOptions(start, stop);

    const auto snapshots = addSnapshotButtons(kSnapshotRowTop);
    QPushButton* ok = add<QPushButton>(this, kOk);
    QPushButton* abbrechen = add<QPushButton>(this, kAbbrechen);
    connectOkAndCancel(ok, abbrechen);
    const std::array<QWidget*, 4> containers{pregler, zweipunkt, erweitert, this};
    const std::vector<QLineEdit*> fields = addFields(kFields, containers);
    fields[kControllerTypeField]->hide();

    chkPregler_->installEventFilter(this);
    chkZpregler_->installEventFilter(this);

    setKeyboardOrder({chkPregler_, fields[0], chkZpregler_, fields[1], fields[2], start, stop, snapshots[0],
                      snapshots[1], snapshots[2], ok, abbrechen});
}

void frmRegler::onFieldChange(int index) {
    frmModuleDialog::onFieldChange(index);
    if (index != kControllerTypeField) return;
    // The module's report shows in the boxes; it never chooses the type.
    if (const auto boxes = typeBoxesForReport(fieldText(index))) {
        chkPregler_->setChecked(boxes->pRegler);
        chkZpregler_->setChecked(boxes->zweipunktRegler);
    }
}

// The snapshot's controller type is the module's (a restore refuses any other), so it is chosen with
// it: OK then sends the restored members without a click on a type box, which would uncheck the box
// that the module's report has already checked.
void frmRegler::onRestored() {
    if (const auto boxes = typeBoxesForReport(fieldText(kControllerTypeField))) {
        chkPregler_->setChecked(boxes->pRegler);
        chkZpregler_->setChecked(boxes->zweipunktRegler);
        controllerType_ = std::string(controllerTypeAfterClick(
            boxes->pRegler ? ControllerTypeBox::PRegler : ControllerTypeBox::ZweipunktRegler, true));
    }
}

bool frmRegler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && (watched == chkPregler_ || watched == chkZpregler_)) {
        // The box's MouseUp handler runs after its click, so the box takes the release first and
        // the handler sees its new check mark.
        watched->event(event);
        onTypeBoxMouseUp(static_cast<QCheckBox*>(watched));
        return true;
    }
    return frmModuleDialog::eventFilter(watched, event);
}

void frmRegler::onTypeBoxMouseUp(QCheckBox* box) {
    const bool pRegler = box == chkPregler_;
    controllerType_ = std::string(controllerTypeAfterClick(
        pRegler ? ControllerTypeBox::PRegler : ControllerTypeBox::ZweipunktRegler, box->isChecked()));
    (pRegler ? chkZpregler_ : chkPregler_)->setChecked(false);
    procedure().markChanged(kControllerTypeFlag);
}

}  // namespace vemro
