// The port probe of the settings dialog and the texts it shows about ports.
#include "core/config/PortProbe.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/base/Blanks.h"
#include "core/base/SettingsPath.h"

namespace vemro {

namespace {

// The cause of a refusal the user can mend, as the note says it; empty for any other refusal.
std::string mendableCause(PortError opened, const DeviceFacts& facts) {
    if (opened == PortError::Busy) return "Von einem anderen Programm belegt.";
    if (opened != PortError::NoPermission) return {};
    if (!facts.accessGroup.empty())
        return "Keine Berechtigung. Benutzer zur Gruppe " + facts.accessGroup + " hinzuf\xFCgen und neu anmelden.";
    return "Keine Berechtigung. Zugriffsrechte des Ger\xE4ts pr\xFC"
           "fen.";
}

std::string nothingFoundNote(const Settings& settings) {
#ifdef _WIN32
    (void)settings;
    return "Keine serielle Schnittstelle gefunden. Bitte den RS485-Adapter anschlie\xDF"
           "en und danach die "
           "Einstellungen neu \xF6"
           "ffnen.";
#else
    // The settings file by its full path: the user may not know where an installed program keeps it.
    return "Keine serielle Schnittstelle gefunden. Bitte den RS485-Adapter anschlie\xDF"
           "en oder in " +
           shownProgramPath(settingsFilePath(settings)) +
           " unter \x84Schnittstellen\x93 ein Ger\xE4t eintragen (etwa COM5=/dev/ttyUSB0) und danach die "
           "Einstellungen neu \xF6"
           "ffnen.";
#endif
}

// Opens and closes COMn on `probe` with the line parameters; the error of the first step that failed.
// A port left open by nobody is closed before its number changes, so that the new number takes.
PortError tryPort(SerialPort& probe, std::int16_t n, const Settings& settings, PortError& opened) {
    ErrorState errors;
    if (probe.isOpen()) errors.note(probe.close());
    errors.note(probe.setCommPort(n));
    errors.note(probe.setSettings(settings.PortSettings));
    errors.note(probe.setHandshaking(0));
    errors.note(probe.setInputMode(0));
    opened = probe.open();
    errors.note(opened);
    // Closed whatever failed: the probe leaves the port object closed.
    if (probe.isOpen()) (void)probe.close();
    return errors.first();
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

ProbeResult FillComPortList(SharedPort& com, SerialPort& spare, const Settings& settings,
                            const DeviceCatalogue& catalogue) {
    // A session that holds Com belongs to a polling cycle or a module dialog waiting for an answer
    // below the dialog: closing its port would break that exchange. Its port is present and listed,
    // and stays untouched; the other numbers go to the spare port object, which the holder never notices.
    const bool held = com.held();
    const std::int16_t heldNumber = held ? com.com().commPort() : 0;
    SerialPort& probe = held ? spare : com.com();

    ProbeResult result;
    // Mendable refusals by cause, in the order of the probe.
    std::vector<std::pair<std::string, std::vector<std::string>>> refused;
    std::vector<std::string> bad;
    for (std::int16_t n = kFirstComPort; n <= kLastComPort; ++n) {
        const PortEntry entry = portEntryFor(n, settings.SerialDevices, settings.SettingsDir);
        if (entry.kind == PortKind::Invalid) {
            bad.push_back(comPortEntry(n) + " (" + entry.text + "): " + entry.error);
            continue;
        }
        if (entry.kind == PortKind::Gateway) {
            result.ports.push_back({n, catalogue.describe(n)});
            continue;
        }
        PortError opened = PortError::None;
        if ((held && n == heldNumber) || tryPort(probe, n, settings, opened) == PortError::None) {
            result.ports.push_back({n, catalogue.describe(n)});
            continue;
        }
        if (opened != PortError::NoPermission && opened != PortError::Busy) continue;
        const DeviceFacts facts = catalogue.describe(n);
        // Most PCs report built-in ports that have no hardware behind them; only a device the system
        // lists as a serial port, or one the user gave in the settings file, is worth a word.
        const auto mapped = settings.SerialDevices.find(n);
        if (!facts.serialPort && (mapped == settings.SerialDevices.end() || mapped->second.empty())) continue;
        const std::string cause = mendableCause(opened, facts);
        auto same = std::find_if(refused.begin(), refused.end(), [&](const auto& r) { return r.first == cause; });
        if (same == refused.end()) same = refused.insert(refused.end(), {cause, {}});
        same->second.push_back(comPortEntry(n) + " (" + settingsTextFromPath(facts.device) + ")");
    }

    for (const auto& [cause, ports] : refused) {
        if (!result.note.empty()) result.note += '\n';
        for (std::size_t i = 0; i < ports.size(); ++i) result.note += (i == 0 ? "" : ", ") + ports[i];
        result.note += ": " + cause;
    }
    for (const std::string& line : bad) result.note += (result.note.empty() ? "" : "\n") + line;
    if (result.ports.empty() && refused.empty() && bad.empty()) result.note = nothingFoundNote(settings);
    return result;
}

const ProbedPort* ProbeResult::find(const std::string& portText) const {
    const std::optional<std::int16_t> n = comPortNumberFrom(portText);
    if (!n) return nullptr;
    const auto it = std::find_if(ports.begin(), ports.end(), [&](const ProbedPort& p) { return p.number == *n; });
    return it == ports.end() ? nullptr : &*it;
}

std::string comPortEntry(std::int16_t n) { return "COM" + std::to_string(n); }

std::optional<std::int16_t> comPortNumberFrom(std::string_view text) {
    text = trimBlanks(text);
    constexpr std::string_view kCom = "COM";
    if (text.size() <= kCom.size()) return std::nullopt;
    for (std::size_t i = 0; i < kCom.size(); ++i) {
        if (upperAscii(text[i]) != kCom[i]) return std::nullopt;
    }
    const std::string_view digits = text.substr(kCom.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int16_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1) return std::nullopt;
    return n;
}

std::string deviceLine(const DeviceFacts& facts) {
    std::string line = "Ger\xE4t: " + settingsTextFromPath(facts.device);
    if (!facts.description.empty()) line += " \x96 " + facts.description;
    if (!facts.manufacturer.empty()) line += " (" + facts.manufacturer + ")";
    return line;
}

std::string portLine(const ProbedPort& port) {
    if (port.facts.kind == PortKind::Device) return deviceLine(port.facts);
    return comPortEntry(port.number) + " \x96 " + port.facts.description;
}

}  // namespace vemro
