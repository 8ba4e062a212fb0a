// Fuzz target: ReceiveAnswer collecting an answer that arrives in chunks at pump counts from the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bus/SerialLink.h"
#include "support/Fakes.h"

namespace {

using namespace vemro;

void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "invariant broken: %s [%s]\n", what, detail.c_str());
    std::abort();
}

struct Chunk {
    std::int64_t atPump;
    std::string text;
};

// Input: a flags byte (bit 0: reads fail from a pump count on), two bytes giving that count (1 + 2n),
// then chunks: two bytes of pumps after the previous chunk, a length byte, the chunk's bytes.
struct Script {
    std::int64_t readFailsAt = -1;
    std::vector<Chunk> chunks;
};

Script parse(const std::uint8_t* data, std::size_t size) {
    Script script;
    std::size_t pos = 0;
    const auto byte = [&]() -> std::uint8_t { return pos < size ? data[pos++] : 0; };
    const std::uint8_t flags = byte();
    const std::int64_t failAt = 1 + 2 * (byte() | (byte() << 8));
    if (flags & 1) script.readFailsAt = failAt;
    std::int64_t at = 0;
    while (pos < size) {
        at += byte() | (byte() << 8);
        const std::size_t length = byte();
        const std::size_t take = std::min(length, size - pos);
        script.chunks.push_back({at, std::string(reinterpret_cast<const char*>(data + pos), take)});
        pos += take;
    }
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Script script = parse(data, size);
    test::CountingPump pump;
    test::ScriptedPort port(pump);
    if (port.open() != PortError::None) fail("fake port does not open");
    for (const Chunk& c : script.chunks) port.deliverAt(c.atPump, c.text);
    if (script.readFailsAt >= 0) {
        pump.onPump = [&](std::int64_t count) {
            if (count == script.readFailsAt) port.readError = PortError::Io;
        };
    }

    const std::string answer = ReceiveAnswer(port, pump);
    if (!answer.empty() && answer.find('\r') == std::string::npos) fail("answer without carriage return", answer);
    // Only a time-out that cut an answer waits on, draining, and then no longer than the drain's limit.
    const bool cut = std::any_of(script.chunks.begin(), script.chunks.end(),
                                 [](const Chunk& c) { return !c.text.empty() && c.atPump < kReceiveGiveUp; });
    if (pump.count() >= kReceiveGiveUp + (cut ? kDrainLimitPumps : 0)) fail("waited past the time-out");

    // The answer is whole chunks from the first on, and the first carriage return is in the last read.
    std::string all;
    std::int64_t dueAt = -1;  // when the chunk holding the first carriage return arrives
    for (const Chunk& c : script.chunks) {
        if (dueAt < 0 && c.text.find('\r') != std::string::npos) dueAt = c.atPump;
        all += c.text;
    }
    if (!answer.empty() && all.compare(0, answer.size(), answer) != 0) fail("answer is not what arrived", answer);
    const std::size_t firstReturn = all.find('\r');
    if (!answer.empty() && answer.size() <= firstReturn) fail("answer stops before its line end", answer);

    // The first read comes after kReceiveLeadPumps pumps; a read at the give-up count is too late.
    const std::int64_t readAt = std::max<std::int64_t>(dueAt, kReceiveLeadPumps + 1);
    const bool readFails = script.readFailsAt >= 0 && script.readFailsAt <= readAt;
    if (dueAt >= 0 && readAt < kReceiveGiveUp - 1 && !readFails && answer.empty()) fail("answer missed");
    if ((dueAt < 0 || readFails) && !answer.empty()) fail("answer despite time-out or failed read", answer);
    return 0;
}
