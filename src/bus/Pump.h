// One pump processes the window events pending at that moment, once; every wait on the bus counts pumps.
#pragma once

#include <cstdint>

namespace vemro {

class Pump {
public:
    virtual ~Pump() = default;
    // Processes pending window events once (or lets one time slot pass) and returns.
    virtual void pump() = 0;
};

// Runs `count` pumps.
void pumpTimes(Pump& pump, std::int64_t count);

}  // namespace vemro
