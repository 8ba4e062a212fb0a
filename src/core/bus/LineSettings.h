// The port's `Settings` text, e.g. "19200,N,8,1": speed, parity, data bits, stop bits.
#pragma once

#include <optional>
#include <string_view>

namespace vemro {

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct LineSettings {
    int baud = 0;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
};

// The four comma-separated fields: a positive speed, one of N E O M S (either case), 5 to 8 data
// bits, and 1, 1.5 or 2 stop bits. Empty for any other text, blanks included.
std::optional<LineSettings> parseLineSettings(std::string_view text);

}  // namespace vemro
