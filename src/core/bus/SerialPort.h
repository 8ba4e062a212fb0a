// The operations the program needs of the serial port object `Com`; any port facility can stand behind them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace vemro {

// What went wrong in a port operation; None is success. A result dropped unlooked-at warns.
// Laid out by hand: clang-format 14 joins the brace to the name.
// clang-format off
enum class [[nodiscard]] PortError {
    // clang-format on
    None,
    AlreadyOpen,      // selecting the port number or opening while the port is open
    NotOpen,          // writing, reading or closing a closed port
    NoDevice,         // the COM number names no device, or the device does not exist
    Busy,             // in use by another program
    NoPermission,     // the user may not open the device
    InvalidArgument,  // a setting text or mode the port does not know
    DeviceGone,       // the device disappeared while open
    Io,               // any other failure of the device
};

// What a port can tell, without reading, about what a read would bring now.
enum class Readiness {
    Unknown,  // the port cannot tell: a wait reads it after every pump
    Idle,     // a read would return nothing
    Ready,    // a read would return bytes or fail
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // `CommPort`: n means COMn. Fails while the port is open.
    virtual PortError setCommPort(std::int16_t n) = 0;
    virtual std::int16_t commPort() const = 0;
    // `Settings`, e.g. "19200,N,8,1".
    virtual PortError setSettings(const std::string& settings) = 0;
    // `Handshaking`: 0 = none.
    virtual PortError setHandshaking(int mode) = 0;
    // `InputMode`: 0 = text, one byte per character.
    virtual PortError setInputMode(int mode) = 0;
    // `InputLen`: 0 = a read returns everything that has arrived.
    virtual PortError setInputLen(int length) = 0;
    // `PortOpen` = true / false. Opening fails while open, for a missing device and for a busy one.
    virtual PortError open() = 0;
    virtual PortError close() = 0;
    // `PortOpen` read.
    virtual bool isOpen() const = 0;
    // `Output`: every byte goes out as one character.
    virtual PortError write(std::string_view bytes) = 0;
    // `Input`: the bytes received since the last read, empty when nothing arrived; never waits.
    virtual PortError read(std::string& received) = 0;
    // Drops every byte that has arrived and not been read, in the port's buffer and in the device's;
    // never waits and is no read.
    virtual PortError discardInput() = 0;
    // Lets a wait sleep until something arrives instead of reading after every pump. Whatever a
    // port answers here may change only while a pump processes events.
    virtual Readiness readiness() const { return Readiness::Unknown; }
};

// Collects the first error of a group of steps, so a caller can test once after the group.
class ErrorState {
public:
    void clear() { first_ = PortError::None; }
    void note(PortError e) {
        if (first_ == PortError::None) first_ = e;
    }
    bool failed() const { return first_ != PortError::None; }
    PortError first() const { return first_; }

private:
    PortError first_ = PortError::None;
};

// The line parameters the program sets on a port before it opens it: `settings` ("19200,N,8,1"), no
// handshaking, text mode. Every step is tried; the error of the first that failed.
inline PortError applyLineParameters(SerialPort& port, const std::string& settings) {
    ErrorState errors;
    errors.note(port.setSettings(settings));
    errors.note(port.setHandshaking(0));
    errors.note(port.setInputMode(0));
    return errors.first();
}

// Closes the port where the caller has nothing to learn from the close: a close leaves the port closed,
// and its one error, NotOpen, says that it was closed already (as a port whose device vanished is).
inline void closeRegardless(SerialPort& port) { std::ignore = port.close(); }

}  // namespace vemro
