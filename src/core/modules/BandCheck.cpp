// The storage dialog's band check.
#include "core/modules/BandCheck.h"

#include "core/config/Conversions.h"

namespace vemro {

bool bandAccepted(std::string_view minimumText, std::string_view maximumText) {
    const auto minimum = Val(minimumText);
    const auto maximum = Val(maximumText);
    // An overflow is refused like a bad band instead of stopping the program.
    if (!minimum || !maximum) return false;
    return !(*maximum < *minimum) && *minimum != 0.0 && *maximum != 0.0;
}

}  // namespace vemro
