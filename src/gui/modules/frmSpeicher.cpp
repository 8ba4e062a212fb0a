// The storage tank settings dialog: its designed layout; it has no advanced section and no start/stop.
#include "gui/modules/frmSpeicher.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <span>
#include <vector>

#include "core/modules/DialogTables.h"

namespace vemro {

namespace {

// The frame and label names are the heater dialog's; the window was designed as a copy of it.
constexpr ui::ControlLayout kFrame{"frame_zuendung", "Temperaturen", 0, 120, 4215, 855};
// Both tooltips are our own.
constexpr std::array<FieldLayout, 2> kFields{{
    {0, {"lbl_gluehzeit", "Minimal:", 240, 400, 735, 255, "Untere Grenze der Speichertemperatur"}, 960, 360},
    {0, {"lbl_zuendzeit", "Maximal:", 2400, 405, 735, 255, "Obere Grenze der Speichertemperatur"}, 3120, 360},
}};
static_assert(kFields.size() == kStorageTags.size(), "one field for each tag of the storage table");
constexpr int kSnapshotRowTop = 1080;
constexpr ui::ControlLayout kOk{"cmd_ok", "OK", 120, 1080 + kSnapshotRowTwips, 1815, 495};
constexpr ui::ControlLayout kAbbrechen{"cmd_abbrechen", "Abbrechen", 2160, 1080 + kSnapshotRowTwips, 1935, 495};

}  // namespace

frmSpeicher::frmSpeicher(const Settings& settings, SharedPort& port, Pump& pump, QWidget* parent)
    : frmModuleDialog(kStorageTable, ChangeEvent::Change, settings, port, pump, nullptr, parent) {
    setObjectName(QStringLiteral("frmSpeicher"));
    setDesign("Speichereinstellungen", 4215, 1710 + kSnapshotRowTwips, 6645, 6225);

    QWidget* const frame = add<QGroupBox>(this, kFrame);
    const std::vector<QLineEdit*> fields = addFields(kFields, std::span(&frame, 1));

    const auto snapshots = addSnapshotButtons(kSnapshotRowTop);
    QPushButton* ok = add<QPushButton>(this, kOk);
    QPushButton* abbrechen = add<QPushButton>(this, kAbbrechen);
    connectOkAndCancel(ok, abbrechen);

    setKeyboardOrder({fields[0], fields[1], snapshots[0], snapshots[1], snapshots[2], ok, abbrechen});
}

}  // namespace vemro
