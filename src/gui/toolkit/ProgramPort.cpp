// The program's port object: one factory for every kind of entry, and Com that follows the chosen number.
#include "gui/toolkit/ProgramPort.h"

#include <tuple>
#include <type_traits>

#include "core/bus/UnopenablePort.h"
#include "gui/toolkit/DevicePort.h"
#include "gui/toolkit/QtSimulatedPort.h"
#include "gui/toolkit/TcpGatewayPort.h"

namespace vemro::ui {

namespace {

// The key under which Com keeps the port of an entry: every device shares the one device port.
std::string portKey(const PortEntry& entry) {
    switch (entry.kind) {
        case PortKind::Device: return "device";
        case PortKind::Simulation: return "simulation:" + std::to_string(entry.speed);
        case PortKind::Gateway: return "tcp:" + entry.host + ":" + std::to_string(entry.port);
        case PortKind::Invalid: break;
    }
    return "invalid";
}

// The address of a module prefix "<address>: ".
std::string addressOf(const std::string& prefix) {
    constexpr std::string_view kSeparator = ": ";
    if (prefix.size() >= kSeparator.size() && prefix.ends_with(kSeparator))
        return prefix.substr(0, prefix.size() - kSeparator.size());
    return prefix;
}

}  // namespace

PortSetup portSetupFrom(const Settings& settings) {
    return {settings.SerialDevices, settings.SettingsDir, addressOf(settings.HeaterPrefix),
            addressOf(settings.ControllerPrefix), [&settings] { return settings.RefreshSeconds; }};
}

std::unique_ptr<SerialPort> makePort(const PortEntry& entry, const PortSetup& setup) {
    switch (entry.kind) {
        case PortKind::Device: return makeDevicePort(setup.map, setup.baseDir);
        case PortKind::Simulation:
            return std::make_unique<QtSimulatedPort>(
                modsim::SimulationSetup{setup.heaterAddress, setup.controllerAddress, entry.speed});
        case PortKind::Gateway:
            return std::make_unique<TcpGatewayPort>(
                entry.host, entry.port, [seconds = setup.refreshSeconds] { return gatewayConnectTimeout(seconds()); });
        case PortKind::Invalid: break;
    }
    // A bad entry names no port: opening fails as for a device that does not exist.
    return std::make_unique<UnopenablePort>(PortError::NoDevice);
}

ProgramPort::ProgramPort() { select(portKey(PortEntry{}), PortEntry{}); }

void ProgramPort::configure(PortSetup setup) {
    setup_ = std::move(setup);
    if (const auto device = ports_.find(portKey(PortEntry{})); device != ports_.end())
        setDeviceTable(*device->second, setup_.map, setup_.baseDir);
}

void ProgramPort::select(const std::string& key, const PortEntry& entry) {
    auto it = ports_.find(key);
    if (it == ports_.end()) it = ports_.emplace(key, makePort(entry, setup_)).first;
    if (current_ == it->second.get()) return;
    current_ = it->second.get();
    currentKey_ = key;
    // What the users set before is what the new port works with; a value it refuses was refused before.
    if (!settings_.empty()) std::ignore = current_->setSettings(settings_);
    std::ignore = current_->setHandshaking(handshaking_);
    std::ignore = current_->setInputMode(inputMode_);
    std::ignore = current_->setInputLen(inputLen_);
}

PortError ProgramPort::setCommPort(std::int16_t n) {
    if (current_->isOpen()) return PortError::AlreadyOpen;
    const PortEntry entry = portEntryFor(n, setup_.map, setup_.baseDir);
    // A bad entry's port is made afresh each time: its entry may have been mended meanwhile.
    if (entry.kind == PortKind::Invalid) ports_.erase("invalid");
    if (currentKey_ == "invalid") current_ = nullptr;
    select(portKey(entry), entry);
    commPort_ = n;
    return current_->setCommPort(n);
}

namespace {

// Sets `value` on `port` and keeps it in `kept` once the port took it, for a port chosen later.
template <typename Value>
PortError setAndKeep(SerialPort& port, PortError (SerialPort::*set)(Value), Value value,
                     std::remove_cvref_t<Value>& kept) {
    const PortError e = (port.*set)(value);
    if (e == PortError::None) kept = value;
    return e;
}

}  // namespace

PortError ProgramPort::setSettings(const std::string& settings) {
    return setAndKeep<const std::string&>(*current_, &SerialPort::setSettings, settings, settings_);
}

PortError ProgramPort::setHandshaking(int mode) {
    return setAndKeep(*current_, &SerialPort::setHandshaking, mode, handshaking_);
}

PortError ProgramPort::setInputMode(int mode) {
    return setAndKeep(*current_, &SerialPort::setInputMode, mode, inputMode_);
}

PortError ProgramPort::setInputLen(int length) {
    return setAndKeep(*current_, &SerialPort::setInputLen, length, inputLen_);
}

DeviceFacts describePort(std::int16_t n, const DeviceMap& map, const std::string& baseDir) {
    const PortEntry entry = portEntryFor(n, map, baseDir);
    if (entry.kind == PortKind::Device) return describeDevice(n, map, baseDir);
    DeviceFacts d;
    d.kind = entry.kind;
    d.device = entry.text;
    d.exists = entry.kind != PortKind::Invalid;
    d.accessible = d.exists;
    d.description = entry.kind == PortKind::Invalid ? entry.error : portKindText(entry);
    return d;
}

DeviceFacts SystemDeviceCatalogue::describe(std::int16_t n) const {
    DeviceFacts d = describePort(n, map_, baseDir_);
    if (d.kind == PortKind::Device) d.accessGroup = deviceAccessGroup(d.device);
    return d;
}

}  // namespace vemro::ui
