// One pump processes the window events pending at that moment, once; every wait on the bus counts pumps.
#pragma once

#include <cstdint>
#include <functional>

namespace vemro {

class Pump {
public:
    virtual ~Pump() = default;
    // Processes pending window events once (or lets one time slot pass) and returns.
    virtual void pump() = 0;
    // Runs pumps until one ends with `ready()` true, or `maxPumps` have run; returns how many ran
    // (0 only when `maxPumps` is below 1). An empty `ready` is never true. What `ready` tests may
    // change only while a pump processes events, so a pump that sleeps until the next event can
    // test it after each event instead of after each pump, and tell from its time base which pump
    // that was. This one runs the pumps one by one and tests after each.
    virtual std::int64_t pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready);
};

// Runs `count` pumps.
void pumpTimes(Pump& pump, std::int64_t count);

}  // namespace vemro
