// The port object `Com` over QSerialPort: COM numbers name devices, failures become PortError values.
#pragma once

#include <QSerialPort>
#include <cstdint>
#include <string>
#include <utility>

#include "core/bus/SerialDevices.h"
#include "core/bus/SerialPort.h"
#include "core/config/PortProbe.h"
#include "gui/toolkit/PumpWait.h"

namespace vemro::ui {

// Reads and writes never wait: data arrives in a read once a pump has processed the port's events, or
// straight from the device when no wait took it in. When the device disappears while open, the port closes itself
// and every operation but close fails with DeviceGone until the port is closed or reopened.
class QtSerialPort : public SerialPort {
public:
    QtSerialPort();

    // The settings file's section "Schnittstellen"; relative paths are taken from `baseDir`.
    void setDeviceMap(DeviceMap map, std::string baseDir);

    PortError setCommPort(std::int16_t n) override;
    std::int16_t commPort() const override;
    PortError setSettings(const std::string& settings) override;
    PortError setHandshaking(int mode) override;
    PortError setInputMode(int mode) override;
    PortError setInputLen(int length) override;
    PortError open() override;
    PortError close() override;
    bool isOpen() const override;
    PortError write(std::string_view bytes) override;
    PortError read(std::string& received) override;
    // Empties the port's buffer and the device's input queue (tcflush on POSIX).
    PortError discardInput() override;
    // Ready once bytes came in (taken in by the port's notifier or still with the device), or when a
    // read would fail. An idle line tells the running wait that it needs the line's input.
    Readiness readiness() const override;

    // The device behind COMn under `map`, with what the system knows of it.
    static DeviceFacts describe(std::int16_t n, const DeviceMap& map, const std::string& baseDir);

private:
    // Marks the device gone on a read, write or resource error of the open port.
    void noteError(QSerialPort::SerialPortError error);
    // Closes the port of a vanished device; true until the port is closed or reopened.
    bool settleGone();

    QSerialPort port_;
    LineInput line_;  // while open: the line whose input only a wait for an answer takes in
    DeviceMap deviceMap_;
    std::string baseDir_;
    std::int16_t commPort_ = 0;
    int inputLen_ = 0;
    bool gone_ = false;
};

// The PortError for a failed QSerialPort::open(); a refused open of a device this user may access
// means another program holds it.
PortError openFailure(QSerialPort::SerialPortError error, bool accessible);

}  // namespace vemro::ui
