// A pump that lets a wait on the bus run out at once when its user is asked to stop.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/bus/Pump.h"

namespace vemro {

// Pumps through to `inner` until `stopped` turns true; from then on a pump does nothing, so every wait
// counts its pumps to the end at once and processes no more events.
class StoppablePump : public Pump {
public:
    StoppablePump(Pump& inner, std::function<bool()> stopped) : inner_(inner), stopped_(std::move(stopped)) {}
    void pump() override {
        if (!stopped_()) inner_.pump();
    }
    // A stop asked for during the wait ends it; the pumps left then do nothing.
    std::int64_t pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready) override {
        if (stopped_()) return Pump::pumpUntil(maxPumps, ready);
        return inner_.pumpUntil(maxPumps, [this, &ready] { return stopped_() || (ready && ready()); });
    }

private:
    Pump& inner_;
    std::function<bool()> stopped_;
};

}  // namespace vemro
