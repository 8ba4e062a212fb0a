// ReadIni and WriteIni: one key of a profile file, read and written as the Windows profile functions do.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vemro {

inline constexpr std::size_t kProfileValueMax = 254;  // a 255-character buffer less its terminator
// A settings file is a few kilobytes; a longer file than this is none, and no device behind a link
// makes the program read without end: it counts as unreadable.
inline constexpr std::size_t kProfileFileMaxBytes = 64u << 20;

// The path of the profile file `baseName`.ini in the folder `dir`: "dir/baseName.ini" ("dir\baseName.ini"
// on Windows); an empty `dir` is the current folder.
std::string profilePath(const std::string& dir, const std::string& baseName);

// The value of `key` in `section` of the file `dir`/`baseName`.ini; empty when the file, the section
// or the key is missing, and when the file is unreadable: anything but a regular file (a FIFO, a
// device, a folder, also behind a link) or one longer than kProfileFileMaxBytes. Names match without regard to letter
// case; the value is cut to 254 bytes.
std::string ReadIni(const std::string& dir, const std::string& baseName, const std::string& section,
                    const std::string& key);

// Sets `key` in `section` to `value`, creating the file, section or key as needed and keeping every
// other line byte for byte. The file is replaced atomically. Returns false when it could not be written
// (a file without any write permission counts as read-only even for a user who could override that;
// a file that ReadIni finds unreadable is left as it is),
// and refuses (false, file untouched) names or values that would break the file's structure: a line
// end anywhere, an empty name, "]" in the section, "=" in the key or a key starting with ";" or "[".
[[nodiscard]] bool WriteIni(const std::string& dir, const std::string& baseName, const std::string& section,
                            const std::string& key, const std::string& value);

// One key for writeIniEntries.
struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets every entry in turn as WriteIni would and replaces the file once: either all entries reach the
// file or, when one is refused or the file cannot be written, none does and false is returned.
[[nodiscard]] bool writeIniEntries(const std::string& dir, const std::string& baseName,
                                   const std::vector<ProfileEntry>& entries);

// One line of a profile file as the profile functions see it.
struct ProfileLine {
    enum class Kind {
        Blank,    // empty, blanks only, or a ";" comment
        Section,  // "[name]"
        Key,      // "name=value"
        Other,    // neither: the profile functions pass over it
    };
    Kind kind = Kind::Blank;
    std::string name;   // the section's or key's name, without blanks around it
    std::string value;  // a key's value as ReadIni gives it
    std::string text;   // the line as it stands, without its line end
};

// Every line of the profile file at `path` (a program path), in order. Only a regular file of at most
// `maxBytes` is read; false (`lines` empty) for a missing, unreadable or longer file.
bool readProfileLines(const std::string& path, std::size_t maxBytes, std::vector<ProfileLine>& lines);

// Writes a new profile file at `path` (a program path) holding `entries`, in order, and nothing else,
// in place of what stands there, atomically as writeIniEntries does (a link is followed; a file without
// write permission is not replaced). False, with nothing changed, when an entry is refused as
// writeIniEntries would refuse it or the file could not be written.
[[nodiscard]] bool writeProfileFile(const std::string& path, const std::vector<ProfileEntry>& entries);

// A profile file read once, for many look-ups that each give exactly what ReadIni would give.
class ProfileSnapshot {
public:
    // Reads `dir`/`baseName`.ini; a missing or unreadable file is an empty one.
    ProfileSnapshot(const std::string& dir, const std::string& baseName);
    // What ReadIni would return for `section` and `key`.
    std::string value(std::string_view section, std::string_view key) const;
    // True when `section` holds `key`, even with an empty value.
    bool contains(std::string_view section, std::string_view key) const;

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;  // by names in folded case
};

}  // namespace vemro
