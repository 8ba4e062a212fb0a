// German phrases for the error numbers a file operation commonly ends with.
#include "core/base/SystemReason.h"

#include <cerrno>

namespace vemro {

// Fixed phrases rather than the system's own text: the C library's texts follow the locale, which on a
// bare Debian, under a service or on Windows is English, and the program's messages are German.
std::string systemReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return "keine Berechtigung";
        case ENOENT: return "Ordner nicht gefunden";
        case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
        case EROFS: return "schreibgesch\xFCtzt";
        case ENOSPC: return "Datentr\xE4ger voll";
        case EFBIG:
            return "Grenze der Dateigr\xF6\xDF"
                   "e erreicht";
        case EIO: return "Ein-/Ausgabefehler";
        case ENAMETOOLONG: return "Name zu lang";
        case EINVAL: return "ung\xFCltiger Name";
        case EMFILE:
        case ENFILE: return "zu viele offene Dateien";
#ifdef EDQUOT
        // Disk quotas exist where the C library names them (not on Windows).
        case EDQUOT: return "Speicherkontingent ersch\xF6pft";
#endif
        default: return "Systemfehler " + std::to_string(error);
    }
}

}  // namespace vemro
