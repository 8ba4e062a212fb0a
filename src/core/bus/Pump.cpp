// Waits made of pumps.
#include "core/bus/Pump.h"

namespace vemro {

std::int64_t Pump::pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready) {
    std::int64_t ran = 0;
    while (ran < maxPumps) {
        pump();
        ++ran;
        if (ready && ready()) break;
    }
    return ran;
}

void pumpTimes(Pump& pump, std::int64_t count) {
    // A pump may end a wait early (one that stops on request); the pumps left then still run.
    while (count > 0) {
        const std::int64_t ran = pump.pumpUntil(count, {});
        if (ran < 1) return;
        count -= ran;
    }
}

}  // namespace vemro
