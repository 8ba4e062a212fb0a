// Parsing the control FIFO's commands and the words and numbers they share with the command line.
#include "Faults.h"

#include <charconv>
#include <cmath>

namespace vemro::modsim {

namespace {

// Turns one line of text into a ControlCommand. The line is trimmed, its first word picks the
// command, and a helper for that kind of argument checks the rest. A command's kind is set after
// its argument has parsed, so a failure leaves Kind::Invalid together with an error text. The
// number and word parsers report success as a bool and leave their output untouched on failure,
// which lets callers pass a field that already holds its default.
std::string_view trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Splits off the first word of `s`; `s` keeps the rest after the single blank that followed it.
std::string_view takeWord(std::string_view& s) {
    // Without a blank, find gives npos and substr takes the whole text as the word. Tabs do not
    // separate words here.
    const std::size_t blank = s.find(' ');
    const std::string_view word = s.substr(0, blank);
    s = blank == std::string_view::npos ? std::string_view{} : s.substr(blank + 1);
    return word;
}

// The kind needs no assignment, as a new ControlCommand starts out as Invalid.
ControlCommand invalid(std::string error) {
    ControlCommand c;
    c.error = std::move(error);
    return c;
}

ControlCommand onOff(ControlCommand::Kind kind, std::string_view arg, std::string_view name) {
    ControlCommand c;
    if (arg == "on") {
        c.on = true;
    } else if (arg != "off") {
        return invalid(std::string(name) + " takes on or off");
    }
    c.kind = kind;
    return c;
}

ControlCommand withNumber(ControlCommand::Kind kind, std::string_view arg, std::int64_t max, std::string_view name) {
    ControlCommand c;
    if (!parseWholeNumber(arg, 0, max, c.number)) {
        return invalid(std::string(name) + " takes a whole number from 0 to " + std::to_string(max));
    }
    c.kind = kind;
    return c;
}

}  // namespace

// The control command passes allowOff as true, the command line passes false, so "off" and "none"
// are refused there.
bool parseSilentModules(std::string_view word, bool allowOff, SilentModules& out) {
    if (word == "heater") {
        out = SilentModules::Heater;
    } else if (word == "controller") {
        out = SilentModules::Controller;
    } else if (word == "all") {
        out = SilentModules::All;
    } else if (allowOff && (word == "off" || word == "none")) {
        out = SilentModules::None;
    } else {
        return false;
    }
    return true;
}

bool parseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that doesn't fit, so "12x" is caught by comparing
    // end with the end of the text. It skips no leading blanks and takes no plus sign; a number
    // too big for 64 bits comes back as an error in ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    if (value < min || value > max) return false;
    out = value;
    return true;
}

bool parseReal(std::string_view text, double min, double max, double& out) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    // from_chars also reads "inf" and "nan". NaN compares false with both bounds and would pass
    // the range test, hence the isfinite check.
    if (!std::isfinite(value) || value < min || value > max) return false;
    out = value;
    return true;
}

bool parseTrickleSeconds(std::string_view text, std::int64_t& micros) {
    double seconds = 0;
    if (!parseReal(text, 0, kMaxTrickleSeconds, seconds)) return false;
    // Rounds to the nearest microsecond: "0.4" gives 400000, and anything under half a microsecond
    // gives 0, which means no trickle.
    micros = std::llround(seconds * 1e6);
    return true;
}

ControlCommand parseControlCommand(std::string_view line) {
    std::string_view rest = trim(line);
    const std::string_view word = takeWord(rest);
    using Kind = ControlCommand::Kind;

    if (word == "set") {
        ControlCommand c;
        std::string_view first = takeWord(rest);
        if (first == "heater" || first == "controller") {
            c.module = first;
            first = takeWord(rest);
        }
        if (first.empty()) return invalid("set takes a tag and a value");
        c.kind = Kind::Set;
        c.tag = first;
        // The value is what remains of the line, inner blanks included: "set heater vref 1 2"
        // gives module "heater", tag "vref" and value "1 2".
        c.value = rest;
        return c;
    }

    // Extra blanks before the argument are dropped here, so "late   200" works; "set" is handled
    // earlier, as its value is kept as written.
    const std::string_view arg = trim(rest);
    if (word == "silent") {
        ControlCommand c;
        if (!parseSilentModules(arg, true, c.silent)) return invalid("silent takes all, heater, controller or off");
        c.kind = Kind::Silent;
        return c;
    }
    if (word == "late") return withNumber(Kind::Late, arg, kMaxLateMillis, word);
    if (word == "flood") return withNumber(Kind::Flood, arg, static_cast<std::int64_t>(kMaxFloodBytes), word);
    if (word == "dropgap") return withNumber(Kind::DropGap, arg, kMaxDropGapMicros, word);
    if (word == "trickle") {
        ControlCommand c;
        // The 60 in the text repeats kMaxTrickleSeconds and must change with it.
        if (!parseTrickleSeconds(arg, c.number)) return invalid("trickle takes seconds from 0 to 60");
        c.kind = Kind::Trickle;
        return c;
    }
    if (word == "garbage") return onOff(Kind::Garbage, arg, word);
    if (word == "nocr") return onOff(Kind::NoCr, arg, word);

    const Kind bare = word == "hangup"   ? Kind::Hangup
                      : word == "reopen" ? Kind::Reopen
                      : word == "quit"   ? Kind::Quit
                                         : Kind::Invalid;
    // Tested before the argument, so "foo bar" and an empty line both report an unknown command,
    // while "quit now" reports that quit takes no argument.
    if (bare == Kind::Invalid) return invalid("unknown command");
    if (!arg.empty()) return invalid(std::string(word) + " takes no argument");
    ControlCommand c;
    c.kind = bare;
    return c;
}

}  // namespace vemro::modsim
