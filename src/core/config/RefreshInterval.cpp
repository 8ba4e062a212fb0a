// The refusal of a refresh time outside its bounds.
#include "core/config/RefreshInterval.h"

namespace vemro {

std::string RefreshInterval::outOfRangeMessage() const {
    return "Bitte eine Aktualisierung von " + std::to_string(minSeconds_) + " bis " + std::to_string(maxSeconds_) +
           " Sekunden eintragen";
}

}  // namespace vemro
