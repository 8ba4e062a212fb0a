// Reading, checking and applying the entries of the settings dialog.
#include "core/config/SettingsEntries.h"

#include "core/base/Blanks.h"
#include "core/bus/SerialDevices.h"
#include "core/config/Conversions.h"
#include "core/config/PortProbe.h"

namespace vemro {

// Nothing in the dialog limits the interval, yet the timer takes no negative interval: outside
// kRefreshInterval the entry is refused, as an empty one is, instead of being clamped to an interval
// nobody chose.
std::optional<std::int16_t> refreshSecondsFrom(std::string_view entry) {
    const std::optional<double> number = Val(entry);
    const std::optional<std::int16_t> seconds = number ? toInt16(*number) : std::nullopt;
    if (!seconds || !kRefreshInterval.holds(*seconds)) return std::nullopt;
    return seconds;
}

namespace {

// The port number of a port text "COMn" whose n names a device under the settings' device table;
// nullopt for any other text, for numbers above 16 and for an empty "Schnittstellen" entry. A mistyped
// port, or one that names no device, is refused at once with a message rather than taken and then
// failing in every polling cycle.
std::optional<std::int16_t> portNumberFrom(std::string_view entry, const Settings& settings) {
    const std::optional<std::int16_t> n = comPortNumberFrom(entry);
    if (!n || deviceForComPort(*n, settings.SerialDevices, settings.SettingsDir).empty()) return std::nullopt;
    return n;
}

}  // namespace

std::optional<std::string> applySettingsEntries(Settings& settings, const SettingsEntries& entries,
                                                const ReloadIntervalSetter& setReloadInterval) {
    // Every entry is checked before any is applied, so a refused entry leaves everything as it was.
    if (entries.interval.empty()) return kIntervalMissing;
    const std::optional<std::int16_t> seconds = refreshSecondsFrom(entries.interval);
    if (!seconds) return kRefreshInterval.outOfRangeMessage();
    // A text of blanks alone is no choice, as an empty one is not: the port stays as it is.
    const bool portChosen = !trimBlanks(entries.port).empty();
    std::optional<std::int16_t> portNumber;
    if (portChosen) {
        portNumber = portNumberFrom(entries.port, settings);
        if (!portNumber) return kPortUnknown;
    }

    settings.RefreshSeconds = *seconds;
    setReloadInterval(RefreshInterval::milliseconds(*seconds));
    settings.LoggingEnabled = entries.logging;
    if (portNumber) settings.ComPortNumber = *portNumber;
    return std::nullopt;
}

}  // namespace vemro
