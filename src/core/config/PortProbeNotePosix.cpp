// The port probe's note when no port was found, on POSIX systems: a device may be named in the settings file.
#include "core/config/PortProbeNote.h"

#include "core/base/SettingsPath.h"

namespace vemro {

std::string nothingFoundNote(const Settings& settings) {
    // The settings file by its full path: the user may not know where an installed program keeps it.
    return "Keine serielle Schnittstelle gefunden. Bitte den RS485-Adapter anschlie\xDF"
           "en oder in " +
           shownProgramPath(settingsFilePath(settings)) +
           " unter \x84Schnittstellen\x93 ein Ger\xE4t eintragen (etwa COM5=/dev/ttyUSB0) und danach die "
           "Einstellungen neu \xF6"
           "ffnen.";
}

}  // namespace vemro
