// Fakes for the core's own unit tests: a counting pump and a scripted serial port.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/bus/Pump.h"
#include "core/bus/SerialPort.h"

namespace vemro::test {

// Counts pumps; an optional hook runs inside a chosen pump, as a window event would.
class CountingPump : public Pump {
public:
    void pump() override {
        ++count_;
        if (onPump) onPump(count_);
    }
    std::int64_t count() const { return count_; }
    std::function<void(std::int64_t)> onPump;

private:
    std::int64_t count_ = 0;
};

// A serial port whose reads are scripted by pump count and by the messages written to it.
// A message is what stands between two carriage returns on the line; empty ones are ignored.
class ScriptedPort : public SerialPort {
public:
    explicit ScriptedPort(const CountingPump& pump) : pump_(pump) {}

    // Makes `text` readable once the pump count has reached `atPump`.
    void deliverAt(std::int64_t atPump, std::string text) { pending_.push_back({atPump, std::move(text)}); }
    // Answers each complete message: the returned text becomes readable `delayPumps` pumps later;
    // nullopt means the module stays silent.
    std::function<std::optional<std::string>(const std::string& message)> responder;
    std::int64_t delayPumps = 0;

    // Whether the port tells, without a read, that a read would bring nothing (a wait that sleeps
    // until something arrives relies on it); otherwise it cannot tell, and is read after every pump.
    bool tellsReadiness = false;

    // Failures to report, per operation; None means the operation works.
    PortError openError = PortError::None;
    PortError commPortError = PortError::None;
    PortError writeError = PortError::None;
    PortError readError = PortError::None;
    // Open failures by port number, before openError.
    std::map<std::int16_t, PortError> openErrorByPort;

    // What went out: every write call's bytes, and the complete messages.
    std::vector<std::string> writes;
    std::vector<std::string> messages;
    int opens = 0;
    int closes = 0;
    int inputLen = -1;

    PortError setCommPort(std::int16_t n) override {
        if (open_) return PortError::AlreadyOpen;
        if (commPortError != PortError::None) return commPortError;
        commPort_ = n;
        return PortError::None;
    }
    std::int16_t commPort() const override { return commPort_; }
    PortError setSettings(const std::string& s) override {
        settings = s;
        return PortError::None;
    }
    PortError setHandshaking(int mode) override {
        handshaking = mode;
        return PortError::None;
    }
    PortError setInputMode(int mode) override {
        inputMode = mode;
        return PortError::None;
    }
    PortError setInputLen(int length) override {
        inputLen = length;
        return PortError::None;
    }
    PortError open() override {
        if (open_) return PortError::AlreadyOpen;
        if (auto it = openErrorByPort.find(commPort_); it != openErrorByPort.end()) return it->second;
        if (openError != PortError::None) return openError;
        open_ = true;
        ++opens;
        return PortError::None;
    }
    PortError close() override {
        if (!open_) return PortError::NotOpen;
        open_ = false;
        ++closes;
        return PortError::None;
    }
    bool isOpen() const override { return open_; }
    PortError write(std::string_view bytes) override {
        if (!open_) return PortError::NotOpen;
        if (writeError != PortError::None) return writeError;
        writes.emplace_back(bytes);
        for (char c : bytes) {
            if (c != '\r') {
                line_ += c;
                continue;
            }
            if (line_.empty()) continue;
            messages.push_back(line_);
            if (responder) {
                if (auto answer = responder(line_)) deliverAt(pump_.count() + delayPumps, *answer);
            }
            line_.clear();
        }
        return PortError::None;
    }
    PortError read(std::string& received) override {
        if (!open_) return PortError::NotOpen;
        if (readError != PortError::None) return readError;
        ++reads;
        received.clear();
        while (!pending_.empty() && pending_.front().atPump <= pump_.count()) {
            received += pending_.front().text;
            pending_.pop_front();
        }
        return PortError::None;
    }

    // Drops what has arrived by now; counted apart from the reads.
    PortError discardInput() override {
        if (!open_) return PortError::NotOpen;
        ++discards;
        while (!pending_.empty() && pending_.front().atPump <= pump_.count()) {
            discarded += pending_.front().text;
            pending_.pop_front();
        }
        return PortError::None;
    }

    Readiness readiness() const override {
        if (!tellsReadiness) return Readiness::Unknown;
        if (!open_ || readError != PortError::None) return Readiness::Ready;
        const bool arrived = !pending_.empty() && pending_.front().atPump <= pump_.count();
        return arrived ? Readiness::Ready : Readiness::Idle;
    }

    std::string settings;
    int handshaking = -1;
    int inputMode = -1;
    std::int64_t reads = 0;
    int discards = 0;
    std::string discarded;  // what the discards dropped, in order

private:
    struct Delivery {
        std::int64_t atPump;
        std::string text;
    };
    const CountingPump& pump_;
    std::deque<Delivery> pending_;
    std::string line_;
    std::int16_t commPort_ = 0;
    bool open_ = false;
};

}  // namespace vemro::test
