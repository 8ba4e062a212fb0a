// The controller dialog's type rules.
#include "core/modules/ControllerType.h"

namespace vemro {

std::optional<ControllerTypeBoxes> typeBoxesForReport(std::string_view memberText) {
    if (memberText == "1") return ControllerTypeBoxes{.pRegler = false, .zweipunktRegler = true};
    if (memberText == "2") return ControllerTypeBoxes{.pRegler = true, .zweipunktRegler = false};
    // An empty text or the designed "reglertyp" ends here too, so neither asks for a box to be
    // unchecked.
    return std::nullopt;
}

std::string_view controllerTypeAfterClick(ControllerTypeBox box, bool nowChecked) {
    // The box does not matter here: unchecking either one gives "", which ControllerTypeChosen
    // does not accept.
    if (!nowChecked) return "";
    return box == ControllerTypeBox::PRegler ? "k" : "z";
}

}  // namespace vemro
