// The faults the simulator can play, and the run-time control commands that change them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemro::modsim {

enum class SilentModules { None, Heater, Controller, All };

struct Faults {
    SilentModules silent = SilentModules::None;
    std::int64_t silentAfter = -1;   // answers given before every module falls silent; -1: never
    std::int64_t lateMillis = 0;     // every answer leaves this much later than it was due
    bool garbage = false;            // answers are junk without a digit, still ending in CR
    bool noCarriageReturn = false;   // answers lose their closing CR
    std::size_t floodBytes = 0;      // when > 0, each answer is replaced by this many bytes without CR
    std::int64_t dropGapMicros = 0;  // characters closer than this to their predecessor are lost
    std::int64_t hangupAfter = -1;   // answers given before the device disappears; -1: never
    std::int64_t trickleMicros = 0;  // when > 0, answers leave one byte at a time, this far apart
};

inline constexpr std::size_t kMaxFloodBytes = 16 * 1024 * 1024;
inline constexpr std::int64_t kMaxLateMillis = 3'600'000;
inline constexpr std::int64_t kMaxDropGapMicros = 60'000'000;
inline constexpr double kMaxTrickleSeconds = 60;

// One line of the control FIFO, parsed.
struct ControlCommand {
    enum class Kind { Silent, Late, Garbage, NoCr, Flood, DropGap, Trickle, Hangup, Reopen, Set, Quit, Invalid };
    Kind kind = Kind::Invalid;
    SilentModules silent = SilentModules::None;
    std::int64_t number = 0;
    bool on = false;
    std::string module;  // "set": "heater", "controller" or empty for every module that knows the tag
    std::string tag;
    std::string value;
    std::string error;  // Invalid: what was wrong
};

ControlCommand parseControlCommand(std::string_view line);

// "heater", "controller", "all" (and "off"/"none" when `allowOff`) as a SilentModules value.
bool parseSilentModules(std::string_view word, bool allowOff, SilentModules& out);
// A whole number from `min` to `max`, the whole text and nothing else.
bool parseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out);
// A decimal number from `min` to `max` ("21", "-3.5"), the whole text and nothing else.
bool parseReal(std::string_view text, double min, double max, double& out);
// Seconds from 0 to kMaxTrickleSeconds ("0.4") as whole microseconds.
bool parseTrickleSeconds(std::string_view text, std::int64_t& micros);

}  // namespace vemro::modsim
