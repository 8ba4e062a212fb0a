// A port object whose opening always fails with one error: a COM number whose entry names nothing usable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bus/SerialPort.h"

namespace vemro {

// Takes every setting as a closed port does; open() fails with `refusal`, so every user of the port
// takes its path for a port that does not open.
class UnopenablePort : public SerialPort {
public:
    explicit UnopenablePort(PortError refusal) : refusal_(refusal) {}

    PortError setCommPort(std::int16_t n) override {
        commPort_ = n;
        return PortError::None;
    }
    std::int16_t commPort() const override { return commPort_; }
    PortError setSettings(const std::string&) override { return PortError::None; }
    PortError setHandshaking(int) override { return PortError::None; }
    PortError setInputMode(int) override { return PortError::None; }
    PortError setInputLen(int) override { return PortError::None; }
    PortError open() override { return refusal_; }
    PortError close() override { return PortError::NotOpen; }
    bool isOpen() const override { return false; }
    PortError write(std::string_view) override { return PortError::NotOpen; }
    PortError read(std::string&) override { return PortError::NotOpen; }
    PortError discardInput() override { return PortError::NotOpen; }

private:
    PortError refusal_;
    std::int16_t commPort_ = 0;
};

}  // namespace vemro
