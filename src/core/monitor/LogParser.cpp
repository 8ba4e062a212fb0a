// Reading a log's lines: the first decides header, separator and columns, each further one is a row or skipped.
#include "core/monitor/LogParser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "core/monitor/LogReader.h"

namespace vemro {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kTimeHeader = "Zeit";
constexpr std::string_view kBinaryReason = "Sie enth\xE4lt Bin\xE4rdaten, keinen Text.";
constexpr std::size_t kSniffBytes = 1024;
constexpr std::string_view kNoRowsReason = "Sie enth\xE4lt keine Zeile mit Messwerten.";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A byte that no text holds: a control character other than the tab and the line ends.
bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
    });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A field without the blanks around it and the quotes a spreadsheet puts around it.
std::string_view bareField(std::string_view text) {
    text = trimBlanks(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = trimBlanks(text.substr(1, text.size() - 2));
    return text;
}

// The fields of a line; a field in quotes may hold the separator.
void splitFields(std::string_view line, char separator, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == separator && !quoted) {
            out.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(line.substr(start));
}

// The code of a value in the form its code gives back exactly: "-"? a whole number without leading zeros,
// then at most one decimal digit after the file's decimal separator, within ±1638.3, and no "-0". The
// first decimal digit in a file decides its separator (`decimal` 0 until then), which is never the field
// separator. Reads from `p` up to the next `separator` or `end` and leaves `p` there; false for any
// other text.
bool readCanonical(const char*& p, const char* end, char separator, char& decimal, std::int16_t& code) {
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    if (p == end || !isDigit(*p)) return false;
    int whole = *p++ - '0';
    if (whole == 0) {
        if (p != end && isDigit(*p)) return false;
    } else {
        while (p != end && isDigit(*p)) {
            whole = whole * 10 + (*p++ - '0');
            if (whole > LogRunBuilder::kMaxTenths / 10) return false;
        }
    }
    int tenths = whole * 10;
    bool fraction = false;
    if (p != end && *p != separator) {
        const char d = *p;
        if ((d != ',' && d != '.') || (decimal != 0 && d != decimal)) return false;
        if (end - p < 2 || !isDigit(p[1])) return false;
        tenths += p[1] - '0';
        fraction = true;
        decimal = d;
        p += 2;
        if (p != end && *p != separator) return false;
    }
    if (tenths > LogRunBuilder::kMaxTenths || (negative && tenths == 0)) return false;
    code = LogRunBuilder::code(negative ? -tenths : tenths, fraction);
    return true;
}

// The same for a whole field's text.
bool canonicalCode(std::string_view text, char separator, char& decimal, std::int16_t& code) {
    const char* p = text.data();
    const char* const end = p + text.size();
    return readCanonical(p, end, separator, decimal, code) && p == end;
}

// A number in any other form: a sign, digits, and a decimal point or comma with digits after it.
std::optional<double> otherNumber(std::string_view text) {
    std::string number;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') number = "-";
        text.remove_prefix(1);
    }
    bool digits = false;
    bool separator = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            digits = true;
            number += c;
        } else if ((c == ',' || c == '.') && !separator && digits && i + 1 < text.size()) {
            separator = true;
            number += '.';
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

LogParser::LogParser(LogRunBuilder& builder, std::size_t maxLineBytes)
    : builder_(builder), maxLineBytes_(maxLineBytes) {
    pending_.reserve(std::min<std::size_t>(maxLineBytes, 1 << 16));
    codes_.fill(LogRunBuilder::kGap);
}

bool LogParser::feed(std::string_view bytes) {
    if (refused_) return false;
    // A file whose first kilobyte holds a control character is binary data, whatever its first line
    // looks like ("\x89PNG"): said so when it is refused.
    if (sniffed_ < kSniffBytes) {
        const std::string_view start = bytes.substr(0, kSniffBytes - sniffed_);
        if (hasControl(start)) sawBinary_ = true;
        sniffed_ += start.size();
    }
    if (firstLineRefused_) {
        settleFirstLine(false);
        return !refused_;
    }
    std::size_t at = 0;
    if (skippingLong_) {
        const auto* nl = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
        if (nl == nullptr) return true;
        at = static_cast<std::size_t>(nl - bytes.data()) + 1;
        skippingLong_ = false;
    } else if (!pending_.empty()) {
        const auto* nl = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
        const std::size_t end = nl != nullptr ? static_cast<std::size_t>(nl - bytes.data()) : bytes.size();
        if (pending_.size() + end > maxLineBytes_) {
            ++lineNumber_;
            overlongLine();
            pending_.clear();
            if (nl == nullptr) skippingLong_ = true;
        } else {
            pending_.append(bytes.data(), end);
            if (nl == nullptr) return true;
            ++lineNumber_;
            line(pending_);
            pending_.clear();
        }
        if (stopped() || nl == nullptr) return !refused_;
        at = end + 1;
    }
    while (at < bytes.size()) {
        const char* start = bytes.data() + at;
        const std::size_t rest = bytes.size() - at;
        const auto* nl = static_cast<const char*>(std::memchr(start, '\n', rest));
        if (nl == nullptr) {
            if (rest > maxLineBytes_) {
                ++lineNumber_;
                overlongLine();
                skippingLong_ = true;
            } else {
                pending_.assign(start, rest);
            }
            break;
        }
        const auto length = static_cast<std::size_t>(nl - start);
        ++lineNumber_;
        if (length > maxLineBytes_) {
            overlongLine();
        } else {
            line({start, length});
        }
        if (stopped()) return !refused_;
        at += length + 1;
    }
    return !refused_;
}

LogParser::LogParser(const LogParser& from, LogRunBuilder& builder)
    : builder_(builder),
      maxLineBytes_(from.maxLineBytes_),
      started_(true),
      sniffed_(kSniffBytes),
      atFileStart_(false),
      separator_(from.separator_),
      decimal_(from.decimal_),
      roles_(from.roles_),
      timeColumn_(from.timeColumn_) {
    codes_.fill(LogRunBuilder::kGap);
}

bool LogParser::feedInParallel(std::string_view bytes, unsigned threads) {
    // Line by line until the columns and the decimal separator are known, for a while at most.
    constexpr std::size_t kLeadIn = std::size_t{1} << 16;
    std::size_t lead = 0;
    while (threads > 1 && !bytes.empty() && !parallelReady() && !stopped() && lead < kLeadIn) {
        const std::size_t nl = bytes.find('\n');
        const std::size_t take = nl == std::string_view::npos ? bytes.size() : nl + 1;
        if (!feed(bytes.substr(0, take))) return false;
        bytes.remove_prefix(take);
        lead += take;
    }
    const std::size_t first = bytes.find('\n');
    const std::size_t last = bytes.rfind('\n');
    if (threads < 2 || !parallelReady() || first == last) return feed(bytes);
    // The line under way ends on this thread; the whole lines after it are cut into one stretch per
    // thread, each ending at a line end; the start of the last line waits for the next bytes.
    if (!feed(bytes.substr(0, first + 1))) return false;
    std::string_view lines = bytes.substr(first + 1, last - first);
    std::vector<std::string_view> stretches;
    const std::size_t share = lines.size() / threads + 1;
    while (!lines.empty()) {
        const std::size_t nl = lines.find('\n', std::min(share, lines.size() - 1));
        const std::size_t take = nl == std::string_view::npos ? lines.size() : nl + 1;
        stretches.push_back(lines.substr(0, take));
        lines.remove_prefix(take);
    }
    struct Stretch {
        LogRun run;
        std::optional<LogRunBuilder> builder;
        std::unique_ptr<LogParser> parser;
    };
    std::vector<Stretch> parts(stretches.size());
    for (Stretch& part : parts) {
        part.builder.emplace(part.run);
        part.builder->beginPart({});
        part.parser.reset(new LogParser(*this, *part.builder));
    }
    {
        std::vector<std::jthread> workers;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            workers.emplace_back([&parts, &stretches, i] { (void)parts[i].parser->feed(stretches[i]); });
        }
        (void)parts[0].parser->feed(stretches[0]);
    }
    LogPart& part = builder_.part();
    for (Stretch& stretch : parts) {
        const LogPart& done = stretch.run.parts()[0];
        builder_.appendRows(stretch.run);
        part.valuesRead += done.valuesRead;
        if (part.linesSkipped == 0 && done.linesSkipped > 0)
            part.firstSkippedLine = lineNumber_ + done.firstSkippedLine;
        part.linesSkipped += done.linesSkipped;
        lineNumber_ += stretch.parser->lineNumber_;
        sawBinary_ = sawBinary_ || stretch.parser->sawBinary_;
    }
    return feed(bytes.substr(last + 1));
}

bool LogParser::finish() {
    if (firstLineRefused_) settleFirstLine(true);
    if (refused_) return false;
    if (!pending_.empty()) {
        // The program writes every row with its line end in one go: a line without one was cut off.
        ++lineNumber_;
        skip(pending_);
        pending_.clear();
    }
    LogPart& part = builder_.part();
    if (part.rowCount == 0) {
        refuse(std::string(sawBinary_ ? kBinaryReason : kNoRowsReason));
        return false;
    }
    part.decimalSeparator = decimal_ != 0 ? decimal_ : ',';
    return true;
}

void LogParser::refuse(std::string text) {
    refused_ = true;
    reason_ = std::move(text);
}

void LogParser::skip(std::string_view text) {
    LogPart& part = builder_.part();
    if (part.linesSkipped++ == 0) part.firstSkippedLine = lineNumber_;
    if (!sawBinary_ && hasControl(text)) sawBinary_ = true;
}

void LogParser::refuseFirstLine(std::string text) {
    firstLineRefused_ = true;
    firstLineReason_ = std::move(text);
    settleFirstLine(false);
}

void LogParser::settleFirstLine(bool atEnd) {
    // The reason waits for the first kilobyte, however the bytes come in: binary data is named as such.
    if (!refused_ && (atEnd || sniffed_ >= kSniffBytes)) {
        refuse(sawBinary_ ? std::string(kBinaryReason) : firstLineReason_);
    }
}

void LogParser::overlongLine() {
    // A file that starts with such a line is no log, and is not read on to find out.
    if (!started_) {
        refuseFirstLine("Ihre erste Zeile ist l\xE4nger als " + std::to_string(maxLineBytes_) + " Zeichen.");
        return;
    }
    skip({});
}

void LogParser::line(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (lineNumber_ == 1 && atFileStart_ && text.starts_with(kBom)) text.remove_prefix(kBom.size());
    if (!started_) {
        if (text.empty()) {
            skip(text);
            return;
        }
        started_ = true;
        firstLine(text);
        return;
    }
    if (text.empty() || !row(text)) skip(text);
}

void LogParser::firstLine(std::string_view text) {
    if (hasControl(text)) {
        refuse(std::string(kBinaryReason));
        return;
    }
    // The separator is the one the line plainly uses: ";" wherever it stands, else a tab, else ",".
    const auto uses = [&](char c) { return text.find(c) != std::string_view::npos; };
    separator_ = uses(';') ? ';' : uses('\t') ? '\t' : uses(',') ? ',' : ';';
    if (separator_ == ',') decimal_ = '.';
    splitFields(text, separator_, fields_);

    LogPart& part = builder_.part();
    std::array<bool, kSeriesCount> seen{};
    bool named = false;
    roles_.assign(fields_.size(), kIgnored);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::string_view name = bareField(fields_[i]);
        if (equalsIgnoringCase(name, kTimeHeader) && !timeColumn_) {
            roles_[i] = kTime;
            timeColumn_ = true;
            continue;
        }
        for (std::size_t s = 0; s < kSeriesCount; ++s) {
            if (!seen[s] && equalsIgnoringCase(name, kMonitoredSeries[s].logHeader)) {
                roles_[i] = static_cast<std::int8_t>(s);
                seen[s] = named = true;
                break;
            }
        }
    }
    std::string unknown = "Ihre erste Zeile ist weder eine Kopfzeile mit ";
    for (std::size_t s = 0; s < kSeriesCount; ++s) {
        unknown += s == 0 ? "\x84" : s + 1 < kSeriesCount ? ", \x84" : " oder \x84";
        unknown += kMonitoredSeries[s].logHeader;
        unknown += "\x93";
    }
    unknown += " noch eine Zeile mit Messwerten.";

    if (!named) {
        // No header: the columns are the series in the table's order, after a first column of times.
        roles_.clear();
        std::size_t first = 0;
        timeColumn_ = !fields_.empty() && parseLogTime(bareField(fields_[0])).has_value();
        if (timeColumn_) {
            roles_.push_back(kTime);
            first = 1;
        }
        std::size_t count = fields_.size() - first;
        while (count > kSeriesCount && bareField(fields_[first + count - 1]).empty()) --count;
        if (count > kSeriesCount) {
            refuseFirstLine(unknown);
            return;
        }
        for (std::size_t s = 0; s < count; ++s) {
            roles_.push_back(static_cast<std::int8_t>(s));
            seen[s] = true;
        }
    }
    part.hasSeries = seen;
    if (timeColumn_) part.timeSource = LogTimeSource::Column;
    if (!named && !row(text)) refuseFirstLine(unknown);
}

bool LogParser::fastRow(std::string_view text) {
    // The program's own rows in one pass, each field read where it stands; anything unusual is left to
    // the field-by-field reading.
    const char* p = text.data();
    const char* const end = p + text.size();
    const char separator = separator_;
    char decimal = decimal_;
    const std::size_t columns = roles_.size();
    for (std::size_t column = 0; column < columns; ++column) {
        const std::int8_t role = roles_[column];
        if (role >= 0) {
            if (p == end || *p == separator) {
                codes_[role] = LogRunBuilder::kGap;
            } else if (!readCanonical(p, end, separator, decimal, codes_[role])) {
                return false;
            }
        } else if (role == kTime) {
            if (end - p < static_cast<std::ptrdiff_t>(kLogTimeLength)) return false;
            const std::optional<LocalDateTime> t = parseLogTime({p, kLogTimeLength});
            if (!t) return false;
            time_ = converter_.seconds(*t);
            p += kLogTimeLength;
            if (p != end && *p != separator) return false;
        } else {
            while (p != end && *p != separator) {
                if (*p == '"') return false;
                ++p;
            }
        }
        if (column + 1 < columns) {
            if (p == end) return false;
            ++p;
        }
    }
    // Fields beyond the columns only when they are empty: a spreadsheet's trailing separators.
    while (p != end) {
        if (*p++ != separator) return false;
    }
    decimal_ = decimal;
    return true;
}

bool LogParser::field(std::string_view text, std::size_t series) {
    if (text.empty()) {
        codes_[series] = LogRunBuilder::kGap;
        return true;
    }
    if (canonicalCode(text, separator_, decimal_, codes_[series])) return true;
    const std::optional<double> value = otherNumber(text);
    if (!value) return false;
    codes_[series] = LogRunBuilder::kSpecial;
    specials_.push_back({series, *value, std::string(text)});
    return true;
}

bool LogParser::row(std::string_view text) {
    specials_.clear();
    if (!fastRow(text)) {
        // Blanks, quotes, another form of number, or no row at all: field by field.
        splitFields(text, separator_, fields_);
        if (fields_.size() < roles_.size()) return false;
        for (std::size_t i = roles_.size(); i < fields_.size(); ++i) {
            if (!bareField(fields_[i]).empty()) return false;
        }
        const char decimal = decimal_;
        for (std::size_t i = 0; i < roles_.size(); ++i) {
            const std::string_view bare = bareField(fields_[i]);
            const std::int8_t role = roles_[i];
            bool ok = true;
            if (role >= 0) {
                ok = field(bare, static_cast<std::size_t>(role));
            } else if (role == kTime) {
                const std::optional<LocalDateTime> t = parseLogTime(bare);
                if (t) time_ = converter_.seconds(*t);
                ok = t.has_value();
            }
            if (!ok) {
                decimal_ = decimal;
                return false;
            }
        }
        // The specials in the order of their series, as the builder takes them.
        std::sort(specials_.begin(), specials_.end(),
                  [](const LogSpecialValue& a, const LogSpecialValue& b) { return a.series < b.series; });
    }
    LogPart& part = builder_.part();
    for (std::size_t s = 0; s < kSeriesCount; ++s) {
        if (codes_[s] != LogRunBuilder::kGap) ++part.valuesRead;
    }
    builder_.addRow(codes_, specials_, timeColumn_ ? std::optional<std::int64_t>(time_) : std::nullopt);
    return true;
}

}  // namespace vemro
