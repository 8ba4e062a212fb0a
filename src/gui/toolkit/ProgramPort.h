// The port object `Com` the program uses: the kind of port behind it follows the chosen COM number.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/bus/PortEntry.h"
#include "core/bus/SerialDevices.h"
#include "core/bus/SerialPort.h"
#include "core/config/PortProbe.h"
#include "core/config/Settings.h"

namespace vemro::ui {

// What a port needs to know beyond its entry: the section "Schnittstellen" with the folder its relative
// paths start from, the modules' addresses, to which the simulated plant answers, and the polling
// interval as it stands, which bounds a gateway's connection time.
struct PortSetup {
    DeviceMap map;
    std::string baseDir;
    std::string heaterAddress = "1";
    std::string controllerAddress = "2";
    std::function<std::int16_t()> refreshSeconds = [] { return std::int16_t{0}; };
};

// The setup of the settings as loaded; the interval is read from `settings` whenever a gateway
// connects, so `settings` must outlive every port made with the setup.
PortSetup portSetupFrom(const Settings& settings);

// The port object for one entry: the system's serial device port, the simulated plant, a gateway, or
// for a bad entry a port whose opening fails as a missing device's does.
std::unique_ptr<SerialPort> makePort(const PortEntry& entry, const PortSetup& setup);

// The port object Com: selecting a COM number (setCommPort, while closed) puts the port of that
// number's entry behind it, made by makePort, with the line parameters given so far. A port once made
// is kept for its entry, so the simulated plant goes on running while other numbers are chosen.
class ProgramPort : public SerialPort {
public:
    ProgramPort();

    // A new setup; it takes effect when the next number is selected.
    void configure(PortSetup setup);

    PortError setCommPort(std::int16_t n) override;
    std::int16_t commPort() const override { return commPort_; }
    PortError setSettings(const std::string& settings) override;
    PortError setHandshaking(int mode) override;
    PortError setInputMode(int mode) override;
    PortError setInputLen(int length) override;
    PortError open() override { return current_->open(); }
    PortError close() override { return current_->close(); }
    bool isOpen() const override { return current_->isOpen(); }
    PortError write(std::string_view bytes) override { return current_->write(bytes); }
    PortError read(std::string& received) override { return current_->read(received); }
    PortError discardInput() override { return current_->discardInput(); }
    Readiness readiness() const override { return current_->readiness(); }

private:
    // Brings the kept port of `key` behind Com, making it first; the line parameters follow it.
    void select(const std::string& key, const PortEntry& entry);

    PortSetup setup_;
    std::map<std::string, std::unique_ptr<SerialPort>> ports_;  // by portKey
    SerialPort* current_ = nullptr;
    std::string currentKey_;
    std::int16_t commPort_ = 0;
    std::string settings_;
    int handshaking_ = 0;
    int inputMode_ = 0;
    int inputLen_ = 0;
};

// The device or other port behind COMn with what is known of it: the system's facts for a device,
// the entry's kind and description (portKindText) for the simulation and a gateway, its error for a bad
// entry.
DeviceFacts describePort(std::int16_t n, const DeviceMap& map, const std::string& baseDir);

// What the system knows of the devices behind COM numbers under one device map, for the port probe.
class SystemDeviceCatalogue : public DeviceCatalogue {
public:
    SystemDeviceCatalogue(DeviceMap map, std::string baseDir) : map_(std::move(map)), baseDir_(std::move(baseDir)) {}
    DeviceFacts describe(std::int16_t n) const override;

private:
    DeviceMap map_;
    std::string baseDir_;
};

}  // namespace vemro::ui
