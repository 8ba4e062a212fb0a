// The refresh time of the polling timer: its bounds in seconds, its milliseconds, the refusal naming both.
#pragma once

#include <cstdint>
#include <string>

namespace vemro {

inline constexpr int kMillisecondsPerSecond = 1000;

class RefreshInterval {
public:
    constexpr RefreshInterval(std::int16_t minSeconds, std::int16_t maxSeconds)
        : minSeconds_(minSeconds), maxSeconds_(maxSeconds) {}

    constexpr bool holds(std::int16_t seconds) const { return seconds >= minSeconds_ && seconds <= maxSeconds_; }

    // In 32 bits, so that every 16-bit number of seconds has its exact milliseconds.
    static constexpr std::int32_t milliseconds(std::int16_t seconds) {
        return std::int32_t{seconds} * kMillisecondsPerSecond;
    }

    // "Bitte eine Aktualisierung von 0 bis 32 Sekunden eintragen", with this interval's bounds.
    std::string outOfRangeMessage() const;

private:
    std::int16_t minSeconds_;
    std::int16_t maxSeconds_;
};

// What the settings file and the settings dialog accept; 0 is kept but starts no refreshing.
inline constexpr RefreshInterval kRefreshInterval{0, 32};

}  // namespace vemro
