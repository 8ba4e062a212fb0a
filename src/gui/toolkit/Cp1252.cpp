// Windows-1252 bytes <-> QString over the core's code page table.
#include "gui/toolkit/Cp1252.h"

#include "core/base/Windows1252.h"

namespace vemro::ui {

// Converts one code unit at a time through the core's table, so a character stored as a surrogate
// pair is looked up as two halves; bytes become unsigned first, lest 0x80 and above turn negative.
QString fromCp1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) text.append(QChar(unicodeFromWindows1252(static_cast<unsigned char>(c))));
    return text;
}

std::string toCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) bytes += windows1252FromUnicode(ch.unicode());
    return bytes;
}

}  // namespace vemro::ui
