// The text of one log file, read line by line into a part of a run, in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/monitor/LogRunBuilder.h"
#include "core/monitor/LogTime.h"

namespace vemro {

// The part the builder began last takes the rows; the parser sets its columns, separator, counts and,
// when the rows have "Zeit", its time source. Only the current line is kept, and only up to
// `maxLineBytes`, whatever the file holds.
class LogParser {
public:
    LogParser(LogRunBuilder& builder, std::size_t maxLineBytes);

    // Takes the next bytes of the file. False when the file is refused: reason() says why.
    bool feed(std::string_view bytes);

    // Takes the next bytes as feed() does, with the same result, reading their whole lines on up to
    // `threads` threads once the columns and the decimal separator are known. Rows with "Zeit" are read
    // on one thread: the repeated autumn hour is told by the rows before.
    bool feedInParallel(std::string_view bytes, unsigned threads);

    // Ends the file: a last line without its line end is cut off. False when the file is refused.
    bool finish();

    // Windows-1252 German, one sentence.
    const std::string& reason() const { return reason_; }

private:
    enum : std::int8_t { kIgnored = -1, kTime = -2 };

    // A parser for whole lines further on in the same file, with the columns and separators of `from`.
    LogParser(const LogParser& from, LogRunBuilder& builder);
    bool parallelReady() const { return started_ && !stopped() && decimal_ != 0 && !timeColumn_; }

    void line(std::string_view text);
    void overlongLine();
    void refuseFirstLine(std::string text);
    void settleFirstLine(bool atEnd);
    bool stopped() const { return refused_ || firstLineRefused_; }
    void firstLine(std::string_view text);
    bool fastRow(std::string_view text);
    bool row(std::string_view text);
    void skip(std::string_view text);
    bool field(std::string_view text, std::size_t series);
    void refuse(std::string text);

    LogRunBuilder& builder_;
    std::size_t maxLineBytes_;
    std::string pending_;  // the start of a line that the bytes so far have not ended
    bool skippingLong_ = false;
    bool refused_ = false;
    // The first line is no log's; the reason is given once the first kilobyte is seen.
    bool firstLineRefused_ = false;
    std::string firstLineReason_;
    bool started_ = false;    // a line that is not empty has been seen
    bool sawBinary_ = false;  // a control character in the first kilobyte or in a skipped line
    std::size_t sniffed_ = 0;
    bool atFileStart_ = true;  // line 1 is the file's first, which may start with a BOM
    std::size_t lineNumber_ = 0;
    char separator_ = ';';
    char decimal_ = 0;                // 0 until a value with a decimal digit decides it
    std::vector<std::int8_t> roles_;  // per column: a series' index, kTime or kIgnored
    bool timeColumn_ = false;
    LocalTimeConverter converter_;
    LogRunBuilder::Codes codes_{};
    std::vector<LogSpecialValue> specials_;
    std::vector<std::string_view> fields_;
    std::int64_t time_ = 0;
    std::string reason_;
};

}  // namespace vemro
