// Parsing the port's settings text.
#include "core/bus/LineSettings.h"

#include <charconv>
#include <vector>

namespace vemro {

namespace {

// Turns a settings text into typed values by cutting it at the commas and giving each field to a
// strict parser of its own. One refused field refuses the whole text, so a caller never gets
// partly filled settings.
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Empty fields are kept, so "19200,,8,1" still has four fields and fails on its empty parity
    // instead of shifting the later ones.
    for (std::size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1)
        fields.push_back(text.substr(start, comma - start));
    fields.push_back(text.substr(start));
    return fields;
}

std::optional<int> parseNumber(std::string_view field) {
    int value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops at the first character it cannot use; without the comparison of end, "8x"
    // would pass as 8.
    if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::optional<Parity> parseParity(std::string_view field) {
    if (field.size() != 1) return std::nullopt;
    switch (field.front()) {
        case 'N':
        case 'n': return Parity::None;
        case 'E':
        case 'e': return Parity::Even;
        case 'O':
        case 'o': return Parity::Odd;
        case 'M':
        case 'm': return Parity::Mark;
        case 'S':
        case 's': return Parity::Space;
        default: return std::nullopt;
    }
}

std::optional<StopBits> parseStopBits(std::string_view field) {
    if (field == "1") return StopBits::One;
    if (field == "1.5") return StopBits::OneAndHalf;
    if (field == "2") return StopBits::Two;
    return std::nullopt;
}

}  // namespace

std::optional<LineSettings> parseLineSettings(std::string_view text) {
    const auto fields = splitFields(text);
    // Must come before the indexing below, which needs all four fields.
    if (fields.size() != 4) return std::nullopt;
    const auto baud = parseNumber(fields[0]);
    const auto parity = parseParity(fields[1]);
    const auto dataBits = parseNumber(fields[2]);
    const auto stopBits = parseStopBits(fields[3]);
    // Each optional is tested before it is dereferenced, so the order within this condition
    // matters.
    if (!baud || *baud <= 0 || !parity || !dataBits || *dataBits < 5 || *dataBits > 8 || !stopBits) return std::nullopt;
    return LineSettings{*baud, *parity, *dataBits, *stopBits};
}

}  // namespace vemro
