// The entries of frmEinstellungen: how OK reads them, checks them all and then applies them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/Settings.h"

namespace vemro {

inline constexpr char kIntervalMissing[] = "Bitte Aktualisierung eintragen";
inline constexpr char kPortUnknown[] = "Bitte einen COM-Port wie COM1 eintragen";

// What the controls hold when OK is pressed, as Windows-1252 text.
struct SettingsEntries {
    std::string interval;  // txt_reloadtime
    std::string port;      // the text of cmb_comports
    bool logging = false;  // chk_logging
};

// The interval as OK takes it: the number at the start of the text (Val), halves to the even
// neighbour; nullopt outside kRefreshInterval.
std::optional<std::int16_t> refreshSecondsFrom(std::string_view entry);

// Called with RefreshSeconds * 1000 when OK applies the interval: tmr_reload takes it at once.
using ReloadIntervalSetter = std::function<void(int milliseconds)>;

// The Click of cmd_ok: checks every entry, then applies all of them (RefreshSeconds and the timer's
// interval, LoggingEnabled, and ComPortNumber when a port is entered). Returns nullopt when applied;
// otherwise the message that refuses the first bad entry, and nothing has changed.
std::optional<std::string> applySettingsEntries(Settings& settings, const SettingsEntries& entries,
                                                const ReloadIntervalSetter& setReloadInterval);

}  // namespace vemro
