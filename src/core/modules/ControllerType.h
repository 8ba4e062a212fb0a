// The controller dialog's type rules: what the module's report shows in the two type boxes, and which
// controller type a click on a box chooses.
#pragma once

#include <optional>
#include <string_view>

namespace vemro {

// The check marks of chk_pregler ("P-Regler Aktiv") and chk_zpregler ("2-Punkt-Regler Aktiv").
struct ControllerTypeBoxes {
    bool pRegler;
    bool zweipunktRegler;
};

// What a Change of member kControllerTypeField (DialogTables.h) does to the type boxes: "1" (two-point
// controller) checks chk_zpregler and unchecks chk_pregler, "2" (P controller) the reverse; any other text
// leaves both as they are (nullopt). The whole text is compared; the reading pass stores answers without
// their line end, so a module's "1" CR arrives here as "1".
std::optional<ControllerTypeBoxes> typeBoxesForReport(std::string_view memberText);

enum class ControllerTypeBox { PRegler, ZweipunktRegler };

// ControllerType after a mouse-button release over `box`, whose check mark is now `nowChecked`:
// "k" (chk_pregler) or "z" (chk_zpregler) when checked, "" when unchecked. The dialog also unchecks the
// other box and sets flag kControllerTypeFlag; nothing else (keyboard, type display) changes the type.
std::string_view controllerTypeAfterClick(ControllerTypeBox box, bool nowChecked);

}  // namespace vemro
