// Reading a "Schnittstellen" entry into what it names, and naming what is wrong with a bad one.
#include "core/bus/PortEntry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/base/Blanks.h"

namespace vemro {

namespace {

// Sorts a settings entry by its prefix into simulation, gateway or plain device, and turns a
// malformed simulation or gateway entry into an Invalid one carrying a German message.
// parsePortEntry trims the text, picks the branch and hands the partly filled PortEntry by value
// to a helper, which completes it or passes it through invalid(). portEntryFor puts the COM number
// lookup in front of this and leaves devices to deviceForComPort. portKindText goes the other way,
// from a parsed entry to a display text.
constexpr std::string_view kSimulation = "simulation";
constexpr std::string_view kGateway = "tcp:";

// `word` has to be lower case, since only the characters of `text` are folded, and of those only A
// to Z.
bool startsWithAnyCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != word[i]) return false;
    }
    return true;
}

PortEntry invalid(PortEntry e, std::string error) {
    // Replaces the kind the helper had already set; the entry's text is kept, so the caller can
    // still show what was written.
    e.kind = PortKind::Invalid;
    e.error = std::move(error);
    return e;
}

// "N" after "simulation:": a decimal number with an optional fraction, from kMinSimulationSpeed on.
PortEntry simulation(PortEntry e, std::string_view speed) {
    e.kind = PortKind::Simulation;
    const std::string range = "eine Zahl von 0,001 bis 100000 (etwa simulation:30).";
    if (speed.empty()) return invalid(std::move(e), "Geschwindigkeit fehlt, erwartet ist " + range);
    double value = 0;
    const auto [end, ec] = std::from_chars(speed.data(), speed.data() + speed.size(), value);
    // from_chars also accepts "inf" and "nan". A NaN makes both range comparisons false, so
    // without isfinite it would pass as a speed.
    if (ec != std::errc() || end != speed.data() + speed.size() || !std::isfinite(value) ||
        value < kMinSimulationSpeed || value > kMaxSimulationSpeed)
        return invalid(std::move(e), "Geschwindigkeit \x84" + std::string(speed) + "\x93 ist nicht " + range);
    e.speed = value;
    return e;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What no resolver would take as a host: an IPv6 address of other characters than its own, or a name
// with an empty label ("gate..way"), a blank, a label of more than 63 characters or a name of more than
// 253. Letters beyond ASCII stay: the system turns them into their ACE form. Underscores stay too:
// local names carry them, and the resolver is the one to judge those.
bool isWellFormedHost(std::string_view host, bool bracketed) {
    if (bracketed) {
        return host.find(':') != std::string_view::npos &&
               std::all_of(host.begin(), host.end(), [](char c) { return isHexDigit(c) || c == ':' || c == '.'; });
    }
    // Just one dot goes: "gateway." is accepted, while "gateway.." still ends in an empty label
    // and fails below.
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // the root's dot of a full name
    if (host.empty() || host.size() > 253) return false;
    std::size_t labelStart = 0;
    // Runs one step past the last character so that the final label is measured like the others:
    // "gate.way" is checked at 4 and again at 8, giving lengths 4 and 3.
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != '.') {
            // Plain char may be signed, and then a letter beyond ASCII would be negative and fail
            // the 0x80 test.
            const auto c = static_cast<unsigned char>(host[i]);
            const bool allowed = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                 (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
            if (!allowed) return false;
            continue;
        }
        const std::size_t length = i - labelStart;
        if (length == 0 || length > 63) return false;
        labelStart = i + 1;
    }
    return true;
}

// "HOST:PORT" after "tcp:"; an IPv6 address stands in brackets ("[::1]:4001").
PortEntry gateway(PortEntry e, std::string_view rest) {
    e.kind = PortKind::Gateway;
    const std::string form = " (tcp:RECHNER:PORT, etwa tcp:127.0.0.1:4001).";
    // The last colon splits off the port, because an IPv6 address has colons of its own:
    // "[::1]:4001" splits at index 5.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == rest.size())
        return invalid(std::move(e), "Portnummer fehlt" + form);
    std::string_view host = rest.substr(0, colon);
    const std::string_view number = rest.substr(colon + 1);
    // The size test also keeps front() and back() off an empty host, as in "tcp::4001".
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return invalid(std::move(e), "Eine IPv6-Adresse steht in eckigen Klammern" + form);
    }
    // Reached by "tcp::4001" and, with the brackets already removed, by "tcp:[]:4001".
    if (host.empty()) return invalid(std::move(e), "Rechnername fehlt" + form);
    unsigned long port = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), port);
    // A number too large for unsigned long is tested here first, so it gets the range message just
    // as 70000 does; "40x" and "-1" fall through to the next check.
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc() && end == number.data() + number.size() && (port < 1 || port > 65535)))
        return invalid(std::move(e), "Portnummer " + std::string(number) + " liegt nicht zwischen 1 und 65535.");
    if (ec != std::errc() || end != number.data() + number.size())
        return invalid(std::move(e), "Portnummer \x84" + std::string(number) + "\x93 ist keine Zahl" + form);
    if (!isWellFormedHost(host, bracketed))
        return invalid(std::move(e), std::string(bracketed ? "IPv6-Adresse" : "Rechnername") + " \x84" +
                                         std::string(host) + "\x93 ist ung\xFCltig" + form);
    e.host = std::string(host);
    // The cast loses nothing, since the port is known to lie between 1 and 65535 here.
    e.port = static_cast<std::uint16_t>(port);
    return e;
}

}  // namespace

PortEntry parsePortEntry(std::string_view text) {
    PortEntry e;
    text = trimBlanks(text);
    e.text = std::string(text);
    if (startsWithAnyCase(text, kSimulation)) {
        // Cut from `text` and not from e.text, so moving `e` into the helper leaves this view
        // intact.
        const std::string_view rest = text.substr(kSimulation.size());
        if (rest.empty()) {
            e.kind = PortKind::Simulation;
            return e;
        }
        if (rest.front() == ':') return simulation(std::move(e), rest.substr(1));
    }
    if (startsWithAnyCase(text, kGateway)) return gateway(std::move(e), text.substr(kGateway.size()));
    // Also reached by words that merely begin like the simulation, such as "simulation2", and by
    // an empty entry, whose device stays empty.
    e.device = e.text;
    return e;
}

PortEntry portEntryFor(std::int16_t n, const DeviceMap& map, const std::string& baseDir) {
    if (n >= kFirstComPort && n <= kLastComPort) {
        if (const auto it = map.find(n); it != map.end()) {
            PortEntry e = parsePortEntry(it->second);
            // A device result is dropped on purpose: its path is still the raw settings text, and
            // deviceForComPort below resolves it for the system.
            if (e.kind != PortKind::Device) return e;
        }
    }
    PortEntry e;
    e.device = deviceForComPort(n, map, baseDir);
    e.text = e.device;
    return e;
}

std::string portKindText(const PortEntry& entry) {
    switch (entry.kind) {
        case PortKind::Simulation: {
            // Covers both "simulation", which keeps the default speed of 1, and "simulation:1".
            if (entry.speed == 1) return "Simulierte Anlage";
            char speed[32];
            // %g drops trailing zeros and keeps six significant digits, so 30 gives "30", 0.5
            // gives "0.5" and the upper limit prints as "100000" without an exponent.
            std::snprintf(speed, sizeof speed, "%g", entry.speed);
            std::string text = speed;
            for (char& c : text)
                if (c == '.') c = ',';
            return "Simulierte Anlage, " + text + "-fach";
        }
        case PortKind::Gateway: {
            // gateway() lets a colon into the host only from a bracketed address, so a colon is
            // enough to tell that the brackets must be put back.
            const bool v6 = entry.host.find(':') != std::string::npos;
            return "Gateway " + (v6 ? "[" + entry.host + "]" : entry.host) + ":" + std::to_string(entry.port);
        }
        case PortKind::Device:
        case PortKind::Invalid: break;
    }
    return {};
}

}  // namespace vemro
