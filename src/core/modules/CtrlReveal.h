// The Ctrl test that decides whether a settings dialog opens with its advanced settings shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/base/CtrlKeyState.h"

namespace vemro {

// Only a fresh press that is still held reveals: 0x8001. 0, 1, 0x8000 and any other value do not.
inline constexpr bool revealsAdvanced(std::uint16_t ctrlState) {
    return ctrlState == (kCtrlDownNow | kCtrlPressedSinceQuery);
}

// The layout a heater or controller dialog takes when the advanced settings stay hidden: the listed
// controls move up, the dialog's client area gets lower by the same amount, frame_erweitert is hidden.
struct CollapsedLayout {
    std::array<std::string_view, 6> movedUp;
    int shiftTwips;
    std::string_view hidden;
};

inline constexpr CollapsedLayout kCollapsedLayout{
    .movedUp = {"frame_modul", "cmd_sichern", "cmd_vergleichen", "cmd_wiederherstellen", "cmd_ok", "cmd_abbrechen"},
    .shiftTwips = 840,
    .hidden = "frame_erweitert",
};

}  // namespace vemro
