// The Ctrl test that decides whether a settings dialog opens with its advanced settings shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vemro {

inline constexpr std::uint16_t kCtrlDownNow = 0x8000;          // bit 15: the key is down now
inline constexpr std::uint16_t kCtrlPressedSinceQuery = 0x0001;  // bit 0: pressed since the previous query

// Only a fresh press that is still held reveals: 0x8001. 0, 1, 0x8000 and any other value do not.
inline constexpr bool revealsAdvanced(std::uint16_t ctrlState) {
    return ctrlState == (kCtrlDownNow | kCtrlPressedSinceQuery);
}

// Builds the Control key's state as a key-state query reports it. The gui feeds it the key's
// press and release events (application-wide) and queries it once when a dialog opens.
class CtrlKeyTracker {
public:
    // A press while the key is already down (key repeat) is no fresh press.
    void keyPressed() {
        if (!down_) pressedSinceQuery_ = true;
        down_ = true;
    }
    void keyReleased() { down_ = false; }
    // The state now; forgets the press, so the next query reports it only after a new one.
    std::uint16_t query() {
        const std::uint16_t state = static_cast<std::uint16_t>((down_ ? kCtrlDownNow : 0) |
                                                               (pressedSinceQuery_ ? kCtrlPressedSinceQuery : 0));
        pressedSinceQuery_ = false;
        return state;
    }

private:
    bool down_ = false;
    bool pressedSinceQuery_ = false;
};

// The layout a heater or controller dialog takes when the advanced settings stay hidden: the listed
// controls move up, the dialog's client area gets lower by the same amount, frame_erweitert is hidden.
struct CollapsedLayout {
    std::array<std::string_view, 3> movedUp;
    int shiftTwips;
    std::string_view hidden;
};

inline constexpr CollapsedLayout kCollapsedLayout{
    .movedUp = {"frame_modul", "cmd_ok", "cmd_abbrechen"},
    .shiftTwips = 840,
    .hidden = "frame_erweitert",
};

}  // namespace vemro
