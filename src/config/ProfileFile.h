// ReadIni and WriteIni: one key of a profile file, read and written as the Windows profile functions do.
#pragma once

#include <string>

namespace vemro {

inline constexpr std::size_t kProfileValueMax = 254;  // a 255-character buffer less its terminator

// The value of `key` in `section` of the file `dir`/`baseName`.ini; empty when the file, the section
// or the key is missing. Names match without regard to letter case; the value is cut to 254 bytes.
std::string ReadIni(const std::string& dir, const std::string& baseName, const std::string& section,
                    const std::string& key);

// Sets `key` in `section` to `value`, creating the file, section or key as needed and keeping every
// other line byte for byte. The file is replaced atomically. Returns false when it could not be written.
bool WriteIni(const std::string& dir, const std::string& baseName, const std::string& section,
              const std::string& key, const std::string& value);

}  // namespace vemro
