// The storage dialog's check that its two temperatures form a usable band.
#pragma once

#include <string_view>

namespace vemro {

// Each text is read as Val reads a number. The band is refused when the maximum is
// below the minimum, when either is 0 (an empty field or one that does not start with a number reads as
// 0), or when either number is beyond the double range; equal values are accepted.
bool bandAccepted(std::string_view minimumText, std::string_view maximumText);

}  // namespace vemro
