// Reading log files into one run: opened and ordered first, then read in blocks with progress and cancel.
#include "core/monitor/LogReader.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

#include "core/base/SystemReason.h"
#include "core/monitor/LogInput.h"
#include "core/monitor/LogParser.h"
#include "core/monitor/LogRunBuilder.h"
#include "core/monitor/LogTime.h"

namespace vemro {

namespace {

// Large enough that reading costs little beside parsing, small enough that progress and cancel are
// looked at every millisecond or so.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// The bytes read before their rows are parsed, on several threads when there are this many: some
// milliseconds' work, between which progress and cancel are looked at again.
constexpr std::size_t kBatchBytes = std::size_t{8} << 20;
constexpr std::size_t kParallelBytes = std::size_t{2} << 20;
constexpr unsigned kMaxThreads = 4;

// The reason an open failed; empty when it did not.
std::string openFailure(LogInputOpen opened, int error) {
    switch (opened) {
        case LogInputOpen::Ok: return {};
        case LogInputOpen::Missing: return "Sie ist nicht vorhanden.";
        case LogInputOpen::Folder: return "Sie ist ein Ordner.";
        case LogInputOpen::NotRegular: return "Sie ist keine gew\xF6hnliche Datei.";
        case LogInputOpen::Failed: break;
    }
    return "Sie kann nicht ge\xF6"
           "ffnet werden: " +
           systemReason(error) + ".";
}

struct Entry {
    std::filesystem::path file;
    LogTimeSource timeSource;
    std::int64_t anchor;
};

LogReadResult refused(const std::filesystem::path& file, std::string reason) {
    LogReadResult result;
    result.status = LogReadStatus::Refused;
    result.refusedFile = file;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

std::string LogReadResult::message(std::string_view fileText) const {
    std::string text = "Die Datei \x84";
    text += fileText;
    text += "\x93 kann nicht als Temperaturaufzeichnung ge\xF6"
            "ffnet werden.\r";
    return text + reason;
}

LogReadResult readLogs(const std::vector<std::filesystem::path>& files, const LogReadOptions& options) {
    if (files.empty()) return refused({}, "Es ist keine Datei gew\xE4hlt.");
    // Every file is looked at before any is read, so that a folder or a missing file among them is
    // refused at once; each is opened again to be read, so that no more than one is open at a time.
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    for (const std::filesystem::path& file : files) {
        LogInput input;
        const LogInputOpen opened = input.open(file);
        if (opened != LogInputOpen::Ok) return refused(file, openFailure(opened, input.error()));
        const std::u8string name = file.filename().u8string();
        const std::optional<LocalDateTime> start =
            logStartFromName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
        entries.push_back(start ? Entry{file, LogTimeSource::NameStart, secondsOfLocalTime(*start)}
                                : Entry{file, LogTimeSource::ModifiedTime, input.modifiedSeconds()});
        total += input.size();
        largest = std::max(largest, input.size());
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.anchor < b.anchor; });

    LogReadResult result;
    LogRunBuilder builder(result.run);
    const auto batchBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(largest, 1), kBatchBytes));
    const auto buffer = std::make_unique_for_overwrite<char[]>(batchBytes);
    const unsigned threads =
        options.threads != 0 ? options.threads : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    std::uint64_t done = 0;
    const auto cancelled = [&] { return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed); };
    for (const Entry& entry : entries) {
        LogInput input;
        const LogInputOpen opened = input.open(entry.file);
        if (opened != LogInputOpen::Ok) return refused(entry.file, openFailure(opened, input.error()));
        LogPart part;
        part.file = entry.file;
        part.timeSource = entry.timeSource;
        part.anchorSeconds = entry.anchor;
        builder.beginPart(std::move(part));
        LogParser parser(builder, options.maxLineBytes);
        // A log that the program is writing is read up to its size at the open: its last whole row then.
        std::uint64_t remaining = input.size();
        const std::uint64_t fileEnd = done + remaining;
        bool ended = false;
        while (remaining > 0 && !ended) {
            std::size_t filled = 0;
            while (filled < batchBytes && remaining > 0) {
                if (cancelled()) {
                    result = {};
                    result.status = LogReadStatus::Cancelled;
                    return result;
                }
                const std::size_t ask =
                    static_cast<std::size_t>(std::min<std::uint64_t>({remaining, kBlockBytes, batchBytes - filled}));
                const long long n = input.read(buffer.get() + filled, ask);
                if (n < 0) {
                    return refused(entry.file, "Sie kann nicht gelesen werden: " + systemReason(input.error()) + ".");
                }
                // A file cut shorter since it was opened ends here.
                if (n == 0) {
                    ended = true;
                    break;
                }
                filled += static_cast<std::size_t>(n);
                remaining -= static_cast<std::uint64_t>(n);
                done += static_cast<std::uint64_t>(n);
                if (options.progress) options.progress(done, total);
            }
            if (!parser.feedInParallel({buffer.get(), filled}, filled >= kParallelBytes ? threads : 1)) {
                return refused(entry.file, parser.reason());
            }
        }
        done = fileEnd;
        if (!parser.finish()) return refused(entry.file, parser.reason());
    }
    if (cancelled()) {
        result = {};
        result.status = LogReadStatus::Cancelled;
        return result;
    }
    if (options.progress) options.progress(total, total);
    result.status = LogReadStatus::Ok;
    return result;
}

}  // namespace vemro
