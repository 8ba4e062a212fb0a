// The Win32 serial port behind the port operations the core uses.
#include "core/bus/WinSerialPort.h"

#include <windows.h>

#include <algorithm>

namespace vemro {

namespace {

// Drives a COM device through a synchronous Win32 handle that is null while the port is closed.
// Line settings and handshaking are kept in the object, so they can be set before opening; open()
// sends them to the device through applyLine(), and a change on an open port goes the same way at
// once. When a transfer fails, read() and write() close the handle through markGone(); gone_ then
// makes them and discardInput() report DeviceGone instead of NotOpen until close() or open()
// clears it.
HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }

BYTE toDcb(Parity parity) {
    switch (parity) {
        case Parity::None: return NOPARITY;
        case Parity::Even: return EVENPARITY;
        case Parity::Odd: return ODDPARITY;
        case Parity::Mark: return MARKPARITY;
        case Parity::Space: return SPACEPARITY;
    }
    return NOPARITY;
}

BYTE toDcb(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::One: return ONESTOPBIT;
        case StopBits::OneAndHalf: return ONE5STOPBITS;
        case StopBits::Two: return TWOSTOPBITS;
    }
    return ONESTOPBIT;
}

}  // namespace

PortError comOpenFailure(unsigned long win32Error) {
    switch (win32Error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST: return PortError::NoDevice;
        // Windows gives COM ports to one handle at a time and refuses every further open with "access
        // denied"; it has no per-user permission on COM ports, so that error means another program holds it.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return PortError::Busy;
        default: return PortError::Io;
    }
}

WinSerialPort::~WinSerialPort() {
    if (handle_ != nullptr) ::CloseHandle(asHandle(handle_));
}

PortError WinSerialPort::setCommPort(std::int16_t n) {
    if (handle_ != nullptr) return PortError::AlreadyOpen;
    // A number that names no device is refused when the port is opened, as a missing device is.
    commPort_ = n;
    return PortError::None;
}

std::int16_t WinSerialPort::commPort() const { return commPort_; }

PortError WinSerialPort::setSettings(const std::string& settings) {
    const auto line = parseLineSettings(settings);
    if (!line) return PortError::InvalidArgument;
    const LineSettings previous = line_;
    line_ = *line;
    // applyLine() reads line_, so the new values must be stored before the call. If the device
    // refuses them, the old ones go back, so that a later applyLine() does not send the refused
    // values again.
    if (handle_ != nullptr && !applyLine()) {
        line_ = previous;
        return PortError::InvalidArgument;
    }
    return PortError::None;
}

PortError WinSerialPort::setHandshaking(int mode) {
    // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both.
    if (mode < 0 || mode > 3) return PortError::InvalidArgument;
    const int previous = handshaking_;
    handshaking_ = mode;
    if (handle_ != nullptr && !applyLine()) {
        handshaking_ = previous;
        return PortError::InvalidArgument;
    }
    return PortError::None;
}

PortError WinSerialPort::setInputMode(int mode) {
    // Text (0) and binary (1) both hand over the bytes unchanged: text here is Windows-1252 bytes.
    return mode == 0 || mode == 1 ? PortError::None : PortError::InvalidArgument;
}

PortError WinSerialPort::setInputLen(int length) {
    if (length < 0) return PortError::InvalidArgument;
    inputLen_ = length;
    return PortError::None;
}

PortError WinSerialPort::open() {
    if (handle_ != nullptr) return PortError::AlreadyOpen;
    // Cleared before the first check that can fail: after a failed reopen the port is plainly
    // closed and reads report NotOpen.
    gone_ = false;
    if (commPort_ < 1) return PortError::NoDevice;
    const std::wstring device = L"\\\\.\\COM" + std::to_wstring(commPort_);
    const HANDLE h = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return comOpenFailure(::GetLastError());
    // Stored before the setup because applyLine() works on handle_; a failed setup must reset it,
    // or the port would count as open.
    handle_ = h;
    // A read returns at once with what has arrived; a write waits only for the driver to take it.
    COMMTIMEOUTS timeouts{};
    // MAXDWORD here with both read totals left at 0 is the Win32 setting for reads that never
    // wait.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!applyLine() || !::SetCommTimeouts(h, &timeouts)) {
        ::CloseHandle(h);
        handle_ = nullptr;
        return PortError::Io;
    }
    return PortError::None;
}

bool WinSerialPort::applyLine() {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // The current state is read first so that the fields not set below, such as the XON and XOFF
    // characters, keep the driver's values.
    if (!::GetCommState(asHandle(handle_), &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(line_.baud);
    dcb.ByteSize = static_cast<BYTE>(line_.dataBits);
    dcb.Parity = toDcb(line_.parity);
    dcb.StopBits = toDcb(line_.stopBits);
    dcb.fBinary = TRUE;
    dcb.fParity = line_.parity != Parity::None;
    const bool software = handshaking_ == 1 || handshaking_ == 3;
    const bool hardware = handshaking_ == 2 || handshaking_ == 3;
    dcb.fOutxCtsFlow = hardware;
    dcb.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = software;
    dcb.fInX = software;
    dcb.fNull = FALSE;
    // If this were set, a line error would stop all transfers until ClearCommError is called,
    // which nothing in this class does.
    dcb.fAbortOnError = FALSE;
    return ::SetCommState(asHandle(handle_), &dcb) != 0;
}

PortError WinSerialPort::close() {
    const bool wasOpen = handle_ != nullptr;
    const bool wasGone = gone_;
    if (wasOpen) ::CloseHandle(asHandle(handle_));
    handle_ = nullptr;
    gone_ = false;
    // Closing after the device vanished counts as a success although markGone() has already
    // released the handle; a second close gives NotOpen.
    return wasOpen || wasGone ? PortError::None : PortError::NotOpen;
}

bool WinSerialPort::isOpen() const { return handle_ != nullptr; }

void WinSerialPort::markGone() {
    ::CloseHandle(asHandle(handle_));
    handle_ = nullptr;
    gone_ = true;
}

PortError WinSerialPort::write(std::string_view bytes) {
    if (gone_) return PortError::DeviceGone;
    if (handle_ == nullptr) return PortError::NotOpen;
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 65536));
        if (!::WriteFile(asHandle(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) {
            markGone();
            return PortError::DeviceGone;
        }
        // The driver may take less than the chunk, so only the bytes it reported are dropped and
        // the loop sends the rest.
        bytes.remove_prefix(written);
    }
    return PortError::None;
}

PortError WinSerialPort::read(std::string& received) {
    received.clear();
    if (gone_) return PortError::DeviceGone;
    if (handle_ == nullptr) return PortError::NotOpen;
    char buffer[4096];
    for (;;) {
        std::size_t wanted = sizeof buffer;
        // With a length set, the rest still wanted shrinks to 0 and ends the loop: 5000 is read as
        // up to 4096, then 904. With length 0 the loop runs until the driver has nothing left.
        if (inputLen_ > 0) wanted = std::min(wanted, static_cast<std::size_t>(inputLen_) - received.size());
        if (wanted == 0) break;
        DWORD got = 0;
        if (!::ReadFile(asHandle(handle_), buffer, static_cast<DWORD>(wanted), &got, nullptr)) {
            // Bytes collected in earlier rounds are dropped too, so a failed read hands over
            // nothing.
            received.clear();
            markGone();
            return PortError::DeviceGone;
        }
        if (got == 0) break;
        received.append(buffer, got);
    }
    return PortError::None;
}

PortError WinSerialPort::discardInput() {
    if (gone_) return PortError::DeviceGone;
    if (handle_ == nullptr) return PortError::NotOpen;
    return ::PurgeComm(asHandle(handle_), PURGE_RXCLEAR) ? PortError::None : PortError::Io;
}

}  // namespace vemro
