// Parameter snapshots: what a module dialog read, kept in a profile file, and the checks a snapshot
// passes before it is restored into a dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/LocalDateTime.h"
#include "core/modules/DialogTables.h"

namespace vemro {

// One value per member of a dialog's txt_einstellung, in order; nullopt where nothing was read.
using FieldValues = std::vector<std::optional<std::string>>;

// The sections and header keys of a snapshot file.
inline constexpr std::string_view kSnapshotHeader = "Sicherung";
inline constexpr std::string_view kSnapshotValues = "Werte";
inline constexpr std::string_view kSnapshotEnd = "Ende";
inline constexpr std::string_view kFactoryStem = "Werkseinstellungen_";

struct ParameterSnapshot {
    const DialogTable* table = nullptr;  // the module's dialog: kHeaterTable, kControllerTable or kStorageTable
    std::string address;                 // the module's bus address, "1" of HeaterPrefix "1: "
    std::string version;                 // the version of the program that saved it, "1.0.0"
    LocalDateTime time;                  // local time the values were read
    FieldValues values;                  // one per tag of `table`; the controller's member 3 is its type report
};

// The dialog table whose module is named `module` ("Heizung", "Regler", "Speicher"), or nullptr.
const DialogTable* tableOfModule(std::string_view module);
// The address in a module prefix: "1" of "1: ".
std::string addressOfPrefix(std::string_view prefix);
// This program's version, "major.minor.revision".
std::string programVersion();
// "<module>_<day>.<month>.<year>_<hour>_<minute>_<second>.ini", numbers as the log's names have them.
std::string snapshotFileName(const DialogTable& table, const LocalDateTime& time);
// "Werkseinstellungen_<module>.ini": the delivered state in the data folder.
std::string factorySnapshotFileName(const DialogTable& table);

// Writes `snapshot` as a new profile file at `path` (a program path), Windows-1252 as its values are,
// atomically: the file is the whole new snapshot or what stood there before. A value that is missing
// is left out of the file; it never becomes an empty key. Returns "" or the reason it failed (German).
std::string saveSnapshot(const std::string& path, const ParameterSnapshot& snapshot);

struct SnapshotLoad {
    std::optional<ParameterSnapshot> snapshot;  // none when the file is refused
    std::string refusal;                        // why (German, Windows-1252); empty when loaded
    // Entries of a newer version's file that this version does not know, "Abschnitt" or
    // "Abschnitt/Schlüssel": ignored, the rest is loaded.
    std::vector<std::string> ignored;
};

// Reads the snapshot at `path`. Refused: a file that cannot be read, is no snapshot, is damaged (a
// line that is no section or key, a repeated one, a missing or malformed header entry, an empty value)
// or cut short (its end section is missing or does not count its values); unknown entries in a file of
// this version or an older one count as damage.
SnapshotLoad loadSnapshot(const std::string& path);

// The members whose values differ between `a` and `b`: one has a value and the other none, or both have
// different texts. In index order.
std::vector<int> differingFields(const FieldValues& a, const FieldValues& b);

struct RestorePlan {
    std::string refusal;       // not empty: nothing is restored (German, Windows-1252)
    std::vector<int> fields;   // the members to set from the snapshot and send, in the dialog's order
    std::vector<int> leftOut;  // differing members of the hidden advanced section: not restored
};

// What restoring `snapshot` into `dialog`, which read `read`, does. Refused: a snapshot of another
// module, a controller type other than the module's report, values that fail the dialog's own check
// before the confirmation (the storage band, on the values the fields would then hold). Otherwise the
// sendable members whose snapshot value differs from what was read; a member the snapshot has no value
// for keeps what was read, and the advanced member counts only when `advancedShown`.
RestorePlan planRestore(const ParameterSnapshot& snapshot, const DialogTable& dialog, const FieldValues& read,
                        bool advancedShown);

// The message that refuses a snapshot: "Die Sicherung <file> wird nicht übernommen:" and the reason.
std::string snapshotRefusedMessage(const std::string& shownPath, std::string_view reason);
// The warning when a snapshot could not be written: the file and the system's reason.
std::string snapshotSaveFailedMessage(const std::string& shownPath, std::string_view reason);
// The notice when a snapshot holds what was read: nothing to send.
std::string snapshotUnchangedMessage(const std::string& shownPath);
// The notice on differing members of the hidden advanced section, named by their captions, that a
// restore left as they were read.
std::string snapshotLeftOutMessage(const std::vector<std::string>& captions);
// The note on a newer version's entries that are ignored, naming them.
std::string snapshotIgnoredMessage(const std::string& shownPath, const std::vector<std::string>& ignored);

}  // namespace vemro
