// The port probe's note when no port was found, on Windows: the system names its COM ports itself.
#include "core/config/PortProbeNote.h"

namespace vemro {

std::string nothingFoundNote(const Settings& settings) {
    (void)settings;
    return "Keine serielle Schnittstelle gefunden. Bitte den RS485-Adapter anschlie\xDF"
           "en und danach die "
           "Einstellungen neu \xF6"
           "ffnen.";
}

}  // namespace vemro
