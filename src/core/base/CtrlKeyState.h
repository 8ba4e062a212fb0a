// The Control key's state as a key-state query reports it, and the tracker that builds it from key events.
#pragma once

#include <cstdint>

namespace vemro {

inline constexpr std::uint16_t kCtrlDownNow = 0x8000;            // bit 15: the key is down now
inline constexpr std::uint16_t kCtrlPressedSinceQuery = 0x0001;  // bit 0: pressed since the previous query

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
        const std::uint16_t state =
            static_cast<std::uint16_t>((down_ ? kCtrlDownNow : 0) | (pressedSinceQuery_ ? kCtrlPressedSinceQuery : 0));
        pressedSinceQuery_ = false;
        return state;
    }

private:
    bool down_ = false;
    bool pressedSinceQuery_ = false;
};

}  // namespace vemro
