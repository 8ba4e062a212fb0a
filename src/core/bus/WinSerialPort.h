// The port object `Com` over the Win32 communications functions (Windows only).
#pragma once

#include <cstdint>
#include <string>

#include "core/bus/LineSettings.h"
#include "core/bus/SerialPort.h"

namespace vemro {

// COMn is the device \\.\COMn. Reads return at once with what the driver has buffered; writes hand the
// bytes to the driver. A read or write that fails on the open port means the device is gone: the port
// closes itself and every operation but close fails with DeviceGone until it is closed or reopened.
class WinSerialPort : public SerialPort {
public:
    WinSerialPort() = default;
    ~WinSerialPort() override;
    WinSerialPort(const WinSerialPort&) = delete;
    WinSerialPort& operator=(const WinSerialPort&) = delete;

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
    // PurgeComm: drops what the driver has received and not yet handed over.
    PortError discardInput() override;

private:
    // Applies the line settings and handshaking to the open device.
    bool applyLine();
    // Closes the handle of a vanished device and remembers that it went.
    void markGone();

    void* handle_ = nullptr;  // the device's HANDLE; null while closed
    std::int16_t commPort_ = 0;
    LineSettings line_{9600, Parity::None, 8, StopBits::One};
    int handshaking_ = 0;
    int inputLen_ = 0;
    bool gone_ = false;
};

// The PortError for a Win32 error code of a failed CreateFile on a COM device.
PortError comOpenFailure(unsigned long win32Error);

}  // namespace vemro
