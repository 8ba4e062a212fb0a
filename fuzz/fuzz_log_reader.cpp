// Fuzz target: the input is a log file, read whole and in pieces; both readings agree and every value is its text.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/monitor/LogParser.h"

namespace {

using namespace vemro;

// Reads one log file whole, in small pieces and in two pieces on several threads, and requires the
// same outcome each time. The whole reading is the yardstick: if the parser accepts it, checkRun
// first tests it against its own texts and counts, then same() compares the other readings with
// it. Any disagreement aborts through fail().
void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// `run` is compared only when `ok` is true; otherwise `reason` says why the file was refused.
struct Reading {
    bool ok = false;
    std::string reason;
    LogRun run;
};

// The bytes in pieces of `piece`, each read on `threads` threads (1: as feed() reads them).
Reading read(std::string_view bytes, std::size_t piece, std::size_t maxLineBytes, unsigned threads = 1) {
    Reading reading;
    LogRunBuilder builder(reading.run);
    // Opens the single part that checkRun and same() later look up as parts()[0].
    builder.beginPart({});
    LogParser parser(builder, maxLineBytes);
    bool ok = true;
    // Stops at the first refused piece, and finish() is then not called. `piece` must be at least
    // 1, or the loop would not advance.
    for (std::size_t at = 0; ok && at < bytes.size(); at += piece) {
        ok = threads > 1 ? parser.feedInParallel(bytes.substr(at, piece), threads)
                         : parser.feed(bytes.substr(at, piece));
    }
    reading.ok = ok && parser.finish();
    if (!reading.ok) reading.reason = parser.reason();
    // An accepted file must have an empty reason and a refused one a text, so the two flags have
    // to be equal.
    if (reading.ok != reading.reason.empty()) fail("a refusal without a reason or a reason without one");
    return reading;
}

// The value a field's text stands for, read independently of the parser.
std::optional<double> reference(const std::string& text) {
    // Rewrites the text for strtod by turning commas into points and dropping plus signs: "+21,5"
    // becomes "21.5".
    std::string number;
    for (const char c : text) {
        if (c == ',') {
            number += '.';
        } else if (c != '+') {
            number += c;
        }
    }
    if (number.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // strtod must use up the whole text; a number followed by other characters gives no reference,
    // which checkRun reports as a mismatch.
    if (end != number.c_str() + number.size()) return std::nullopt;
    return value;
}

void checkRun(const LogRun& run) {
    std::size_t values = 0;
    for (std::size_t r = 0; r < run.rowCount(); ++r) {
        for (std::size_t s = 0; s < kSeriesCount; ++s) {
            const std::optional<double> value = run.value(r, s);
            const std::string text = run.text(r, s);
            // Value and text must be present or absent together, so equality of these two opposite
            // tests is the fault.
            if (value.has_value() == text.empty()) fail("a gap with a text or a value without one", text);
            if (!value) continue;
            ++values;
            const std::optional<double> expected = reference(text);
            // The tolerance is relative above 1 and absolute below it: 3e-7 for a value of 300,
            // 1e-9 for 0.5.
            if (!expected || std::fabs(*expected - *value) > 1e-9 * std::max(1.0, std::fabs(*expected))) {
                fail("the value is not its text", text);
            }
        }
        if (run.timeIsApproximate(r) != (run.parts()[0].timeSource != LogTimeSource::Column)) fail("time source");
        (void)run.time(r, 1);
    }
    if (values != run.valuesRead()) fail("values read miscounted");
    const LogPart& part = run.parts()[0];
    if ((part.linesSkipped == 0) != (part.firstSkippedLine == 0)) fail("first skipped line");
    if (part.rowCount != run.rowCount()) fail("part row count");
}

void same(const Reading& a, const Reading& b) {
    if (a.ok != b.ok || a.reason != b.reason) fail("pieces change the verdict", b.reason);
    // Two refusals with the same reason are agreement enough; what was read before the refusal is
    // not compared.
    if (!a.ok) return;
    const LogRun& x = a.run;
    const LogRun& y = b.run;
    if (x.rowCount() != y.rowCount() || x.linesSkipped() != y.linesSkipped() || x.valuesRead() != y.valuesRead() ||
        x.parts()[0].firstSkippedLine != y.parts()[0].firstSkippedLine ||
        x.parts()[0].timeSource != y.parts()[0].timeSource || x.parts()[0].hasSeries != y.parts()[0].hasSeries ||
        x.parts()[0].decimalSeparator != y.parts()[0].decimalSeparator) {
        // Row counts have to match before the loops below, which index both runs by the rows of
        // the first.
        fail("pieces change the counts");
    }
    for (std::size_t r = 0; r < x.rowCount(); ++r) {
        for (std::size_t s = 0; s < kSeriesCount; ++s) {
            if (x.text(r, s) != y.text(r, s)) fail("pieces change a text", x.text(r, s));
        }
        // Only times taken from the file's time column are compared; approximate ones are left
        // out.
        if (x.timeIsApproximate(r) == false && x.time(r, 1) != y.time(r, 1)) fail("pieces change a time");
    }
}

}  // namespace

// The first byte sets the piece size (1-64), the second the longest line (16-2056); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes are needed for the settings; an input of just those two is tested as an empty
    // file.
    if (size < 2) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::size_t maxLineBytes = 16 + std::size_t{data[1]} * 8;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    // One more than the size keeps the step above zero for an empty file and still delivers any
    // other file in a single piece.
    const Reading whole = read(bytes, bytes.size() + 1, maxLineBytes);
    if (whole.ok) checkRun(whole.run);
    same(whole, read(bytes, piece, maxLineBytes));
    // Two pieces, the first ending anywhere, each read on three threads.
    same(whole, read(bytes, std::max<std::size_t>(1, bytes.size() * piece / 64), maxLineBytes, 3));
    return 0;
}
