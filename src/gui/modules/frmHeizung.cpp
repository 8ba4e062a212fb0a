// The heater settings dialog: its designed layout; the rest is the shared dialog and the transfer procedure.
#include "gui/modules/frmHeizung.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <vector>

#include "core/modules/DialogTables.h"

namespace vemro {

namespace {

// Builds the heater settings dialog from constant tables and connects its buttons, leaving the
// field handling and the passes to frmModuleDialog. The constructor creates the frames first,
// because the fields, options and the start-up button are placed inside them, and sets the
// keyboard order last, when every control exists. Measures are in twips, and a control's position
// counts from its parent: the label of Brennstufe at 405 in a frame at 1680 sits 2085 below the
// top of the form.
constexpr ui::ControlLayout kFrames[] = {
    {"frame_zuendung", "Z\xFCndung", 0, 0, 4215, 1575},
    {"frame_brennen", "Brennvorgang", 0, 1680, 4215, 1215},
    {"frame_neustart", "Neustart", 0, 3000, 4215, 735},
    {"frame_erweitert", "Erweiterte Einstellungen", 0, 3840, 4215, 735},
    {"frame_modul", "Modul", 0, 4680, 4215, 855},
};
// The values index kFrames and the frames array built from it, so the order here must match the
// rows above. Inserting or moving a frame means changing both.
enum Frame { Zuendung, Brennen, Neustart, Erweitert, Modul };

// Tooltips of Brennstufe, Brenntemp, Einwurfzeit, Neustarttemp and Referenzspannung are our own.
// One field per row, as the dialog lays them out.
// clang-format off
constexpr std::array<FieldLayout, 10> kFields{{
    {Zuendung, {"lbl_gluehzeit", "Gl\xFChzeit:", 120, 405, 735, 255,
                "Zeit zum \"Vorgl\xFChen\" der Gl\xFChkerze"}, 960, 360},
    {Zuendung, {"lbl_zuendzeit", "Z\xFCndzeit:", 2400, 405, 735, 255,
                "Zeit zum Entz\xFCnden der Pellets nach ein Einwurf"}, 3240, 360},
    {Zuendung, {"lbl_zuendstufe", "Z\xFCndstufe:", 2400, 765, 855, 255,
                "Gebl\xE4sestufe zum Z\xFCnden der Heizung"}, 3240, 720},
    {Zuendung, {"lbl_zuendtemp", "Z\xFCndtemp:", 2400, 1125, 855, 255,
                "Temperatur ab die der Z\xFCndvorgang abgeschlossen ist"}, 3240, 1080},
    {Brennen, {"lbl_brennstufe", "Brennstufe:", 120, 405, 855, 255,
               "Gebl\xE4sestufe w\xE4hrend des Brennvorgangs"}, 960, 360},
    {Brennen, {"lbl_brenntemp", "Brenntemp:", 2400, 405, 855, 255,
               "Temperatur des Brenners w\xE4hrend des Brennvorgangs"}, 3240, 360},
    {Brennen, {"lbl_einwurfzeit", "Einwurfzeit:", 120, 765, 855, 255,
               "Dauer eines Pelleteinwurfs w\xE4hrend des Brennvorgangs"}, 960, 720},
    {Brennen, {"lbl_pelletszeit", "Pelletszeit:", 2400, 765, 855, 255,
               "Zeit zum Entz\xFCnden der Pellets nach ein Einwurf"}, 3240, 720},
    {Neustart, {"lbl_restarttemp", "Neustarttemp:", 840, 285, 975, 255,
                "Temperatur, unter der die Heizung neu gestartet wird"}, 1920, 240},
    {Erweitert, {"lbl_referenzspannung", "Referenzspannung:", 720, 285, 1455, 255,
                 "Referenzspannung des Heizungsmoduls"}, 2160, 240},
}};
// clang-format on
static_assert(kFields.size() == kHeaterTags.size(), "one field for each tag of the heater table");

constexpr ui::ControlLayout kStart{"opt_start", "Start", 120, 360, 735, 255, {}, "start"};
constexpr ui::ControlLayout kStop{"opt_stop", "Stop", 960, 360, 735, 255, {}, "stop"};
constexpr ui::ControlLayout kAnlauf{"cmd_anlauf", "Heizung starten", 2160, 360, 1575, 255, {}, "anlauf"};
// The Modul frame ends at 4680 + 855 = 5535, which leaves a gap of 105 above this row.
constexpr int kSnapshotRowTop = 5640;
// OK and Abbrechen would start at 5640 without the snapshot row and are pushed down by its height.
// The form's height grows by the same amount, so the margin below them stays 6255 - (5640 + 495) =
// 120.
constexpr ui::ControlLayout kOk{"cmd_ok", "OK", 120, 5640 + kSnapshotRowTwips, 1815, 495};
constexpr ui::ControlLayout kAbbrechen{"cmd_abbrechen", "Abbrechen", 2160, 5640 + kSnapshotRowTwips, 1935, 495};

}  // namespace

// The heater table given to the base class must have its tags in the same order as kFields: the
// static_assert compares the two sizes and would not notice swapped rows.
frmHeizung::frmHeizung(const Settings& settings, SharedPort& port, Pump& pump, ui::CtrlKeyWatcher& ctrlKeys,
                       QWidget* parent)
    : frmModuleDialog(kHeaterTable, ChangeEvent::KeyDown, settings, port, pump, &ctrlKeys, parent) {
    setObjectName(QStringLiteral("frmHeizung"));
    setDesign("Heizungseinstellungen", 4215, 6255 + kSnapshotRowTwips, 2970, 3675);

    // Sized from kFrames, so a further row there is created by the loop without a change here.
    std::array<QWidget*, std::size(kFrames)> frames{};
    for (std::size_t f = 0; f < frames.size(); ++f) frames[f] = add<QGroupBox>(this, kFrames[f]);
    // The frames must be filled in by now, since each field row names its frame by index.
    const std::vector<QLineEdit*> fields = addFields(kFields, frames);

    // Both options have the Modul frame as parent, which is what makes Qt treat them as one
    // exclusive group; under different parents both could be on.
    QRadioButton* start = add<QRadioButton>(frames[Modul], kStart);
    QRadioButton* stop = add<QRadioButton>(frames[Modul], kStop);
    setStartStopOptions(start, stop);
    QPushButton* anlauf = add<QPushButton>(frames[Modul], kAnlauf);
    const auto snapshots = addSnapshotButtons(kSnapshotRowTop);
    QPushButton* ok = add<QPushButton>(this, kOk);
    QPushButton* abbrechen = add<QPushButton>(this, kAbbrechen);
    connectOkAndCancel(ok, abbrechen);
    // The start-up pass runs on the click itself and does not wait for OK.
    connect(anlauf, &QPushButton::clicked, this, [this] { runPass(&TransferProcedure::startUp); });

    // The order is spelled out because creation order would differ from it only by accident of
    // later edits: the ten fields by index, then the Modul frame's controls, the three snapshot
    // buttons, and OK before Abbrechen. A field added to kFields must be added here too.
    setKeyboardOrder({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7], fields[8],
                      fields[9], start, stop, anlauf, snapshots[0], snapshots[1], snapshots[2], ok, abbrechen});
}

}  // namespace vemro
