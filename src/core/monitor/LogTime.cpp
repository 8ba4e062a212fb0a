// Log times: the file name's start, the "Zeit" field, and local times as seconds.
#include "core/monitor/LogTime.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "core/monitor/LogReader.h"

namespace vemro {

namespace {

constexpr std::int64_t kHour = 3600;

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads a whole number of 1 to `maxDigits` digits at `at`, and moves past it.
bool readNumber(std::string_view text, std::size_t& at, int maxDigits, int& out) {
    int digits = 0;
    out = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < maxDigits) {
        out = out * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    return digits > 0 && (at == text.size() || text[at] < '0' || text[at] > '9');
}

bool readChar(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string logTimeText(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

bool isValidDateTime(const LocalDateTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
           t.second >= 0 && t.second <= 59;
}

std::optional<LocalDateTime> logStartFromName(std::string_view name) {
    constexpr std::string_view kStem = "TempLog_";
    if (name.size() < kStem.size() || !equalsIgnoringCase(name.substr(0, kStem.size()), kStem)) return std::nullopt;
    std::size_t at = kStem.size();
    LocalDateTime t;
    if (!readNumber(name, at, 2, t.day) || !readChar(name, at, '.') || !readNumber(name, at, 2, t.month) ||
        !readChar(name, at, '.') || !readNumber(name, at, 4, t.year) || !readChar(name, at, '_') ||
        !readNumber(name, at, 2, t.hour) || !readChar(name, at, '_') || !readNumber(name, at, 2, t.minute) ||
        !readChar(name, at, '_') || !readNumber(name, at, 2, t.second)) {
        return std::nullopt;
    }
    // A second log of the same second is named with "(2)", "(3)" ... before the extension.
    if (readChar(name, at, '(')) {
        int copy = 0;
        if (!readNumber(name, at, 9, copy) || !readChar(name, at, ')')) return std::nullopt;
    }
    if (!equalsIgnoringCase(name.substr(at), ".csv")) return std::nullopt;
    if (!isValidDateTime(t)) return std::nullopt;
    return t;
}

std::optional<LocalDateTime> parseLogTime(std::string_view text) {
    if (text.size() != kLogTimeLength) return std::nullopt;
    const char* p = text.data();
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        if (!isDigit(p[i])) return std::nullopt;
    }
    if (p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':') return std::nullopt;
    const LocalDateTime t{twoDigits(p) * 100 + twoDigits(p + 2),
                          twoDigits(p + 5),
                          twoDigits(p + 8),
                          twoDigits(p + 11),
                          twoDigits(p + 14),
                          twoDigits(p + 17)};
    if (!isValidDateTime(t)) return std::nullopt;
    return t;
}

std::int64_t secondsOfLocalTime(const LocalDateTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Whether summer time applies is the zone's to say. A time of the hour that the clock repeats in
    // autumn stands for the first of its two moments, whichever of them the system picks.
    tm.tm_isdst = -1;
    const auto seconds = static_cast<std::int64_t>(std::mktime(&tm));
    const LocalDateTime earlier = localDateTime(seconds - kHour);
    if (earlier.year == t.year && earlier.month == t.month && earlier.day == t.day && earlier.hour == t.hour &&
        earlier.minute == t.minute && earlier.second == t.second) {
        return seconds - kHour;
    }
    return seconds;
}

std::int64_t LocalTimeConverter::seconds(const LocalDateTime& t) {
    if (!known_ || t.hour != hour_ || t.day != day_ || t.month != month_ || t.year != year_) {
        hourStart_ = secondsOfLocalTime({t.year, t.month, t.day, t.hour, 0, 0});
        year_ = t.year;
        month_ = t.month;
        day_ = t.day;
        hour_ = t.hour;
    }
    std::int64_t seconds = hourStart_ + t.minute * 60 + t.second;
    // Rows that go back by more than half an hour within the hour that the clock repeats in autumn are
    // its second pass: they follow the first pass instead of lying over it.
    if (known_ && seconds + kHour / 2 < last_) {
        const LocalDateTime later = localDateTime(hourStart_ + kHour);
        if (later.year == t.year && later.month == t.month && later.day == t.day && later.hour == t.hour &&
            later.minute == 0 && later.second == 0) {
            hourStart_ += kHour;
            seconds += kHour;
        }
    }
    known_ = true;
    last_ = seconds;
    return seconds;
}

}  // namespace vemro
