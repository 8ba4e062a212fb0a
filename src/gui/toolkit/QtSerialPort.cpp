// QSerialPort behind the port operations the core uses.
#include "gui/toolkit/QtSerialPort.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include "core/bus/LineSettings.h"

#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/DeviceAccess.h"
#include "gui/toolkit/PumpWait.h"

namespace vemro::ui {

namespace {

QSerialPort::Parity toQt(Parity parity) {
    switch (parity) {
        case Parity::None: return QSerialPort::NoParity;
        case Parity::Even: return QSerialPort::EvenParity;
        case Parity::Odd: return QSerialPort::OddParity;
        case Parity::Mark: return QSerialPort::MarkParity;
        case Parity::Space: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::One: return QSerialPort::OneStop;
        case StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
        case StopBits::Two: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

bool isGoneError(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError || error == QSerialPort::ResourceError;
}

}  // namespace

PortError openFailure(QSerialPort::SerialPortError error, bool accessible) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError: return PortError::NoDevice;
        case QSerialPort::PermissionError: return accessible ? PortError::Busy : PortError::NoPermission;
        case QSerialPort::OpenError: return PortError::AlreadyOpen;
        case QSerialPort::UnsupportedOperationError: return PortError::InvalidArgument;
        default: return PortError::Io;
    }
}

QtSerialPort::QtSerialPort() {
    // Only a flag here: the error arrives inside the port's own notifier, which must not see the port
    // closed under it. The next operation closes it.
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError error) { noteError(error); });
}

void QtSerialPort::setDeviceMap(DeviceMap map, std::string baseDir) {
    deviceMap_ = std::move(map);
    baseDir_ = std::move(baseDir);
}

PortError QtSerialPort::setCommPort(std::int16_t n) {
    settleGone();
    if (port_.isOpen()) return PortError::AlreadyOpen;
    // A number that names no device is refused when the port is opened, as a missing device is.
    commPort_ = n;
    return PortError::None;
}

std::int16_t QtSerialPort::commPort() const { return commPort_; }

PortError QtSerialPort::setSettings(const std::string& settings) {
    const auto line = parseLineSettings(settings);
    if (!line) return PortError::InvalidArgument;
    // QSerialPort keeps them while closed and applies them on opening.
    const bool ok = port_.setBaudRate(line->baud) && port_.setParity(toQt(line->parity)) &&
                    port_.setDataBits(static_cast<QSerialPort::DataBits>(line->dataBits)) &&
                    port_.setStopBits(toQt(line->stopBits));
    return ok ? PortError::None : PortError::InvalidArgument;
}

PortError QtSerialPort::setHandshaking(int mode) {
    QSerialPort::FlowControl flow;
    switch (mode) {
        case 0: flow = QSerialPort::NoFlowControl; break;
        case 1: flow = QSerialPort::SoftwareControl; break;
        case 2: flow = QSerialPort::HardwareControl; break;
        default: return PortError::InvalidArgument;  // RTS together with XON/XOFF: QSerialPort has no such mode
    }
    return port_.setFlowControl(flow) ? PortError::None : PortError::InvalidArgument;
}

PortError QtSerialPort::setInputMode(int mode) {
    // Text (0) and binary (1) both hand over the bytes unchanged: text here is Windows-1252 bytes.
    return mode == 0 || mode == 1 ? PortError::None : PortError::InvalidArgument;
}

PortError QtSerialPort::setInputLen(int length) {
    if (length < 0) return PortError::InvalidArgument;
    inputLen_ = length;
    return PortError::None;
}

PortError QtSerialPort::open() {
    settleGone();
    if (port_.isOpen()) return PortError::AlreadyOpen;
    gone_ = false;
    const std::string device = deviceForComPort(commPort_, deviceMap_, baseDir_);
    if (device.empty()) return PortError::NoDevice;
    port_.setPortName(QFile::decodeName(device.c_str()));
    port_.clearError();
    if (port_.open(QIODevice::ReadWrite)) {
        line_.watch(static_cast<int>(port_.handle()));
        return PortError::None;
    }
    const PortError error = openFailure(port_.error(), mayAccessDevice(device));
    port_.clearError();
    return error;
}

PortError QtSerialPort::close() {
    const bool wasGone = gone_;
    const bool wasOpen = port_.isOpen();
    line_.release();
    if (wasOpen) port_.close();
    // Restoring a vanished device's settings on close fails; that is no news to the caller.
    gone_ = false;
    port_.clearError();
    return wasOpen || wasGone ? PortError::None : PortError::NotOpen;
}

bool QtSerialPort::isOpen() const { return port_.isOpen() && !gone_; }

PortError QtSerialPort::write(std::string_view bytes) {
    if (settleGone()) return PortError::DeviceGone;
    if (!port_.isOpen()) return PortError::NotOpen;
    // Straight to the device while nothing waits in the port's own buffer; what the driver cannot take
    // now goes through the buffer, behind them.
    if (port_.bytesToWrite() == 0) {
        if (!writeStraight(std::intptr_t(port_.handle()), bytes)) {
            // As QSerialPort reports it: a failed write means the device is gone.
            gone_ = true;
            settleGone();
            return PortError::DeviceGone;
        }
        if (bytes.empty()) return PortError::None;
    }
    const auto size = static_cast<qint64>(bytes.size());
    // flush() hands the bytes to the driver at once without waiting for them to leave, so the pacing
    // of the waits that follow is the pacing on the line.
    if (port_.write(bytes.data(), size) != size || !port_.flush()) {
        noteError(port_.error());
        return settleGone() ? PortError::DeviceGone : PortError::Io;
    }
    return PortError::None;
}

PortError QtSerialPort::read(std::string& received) {
    received.clear();
    if (settleGone()) return PortError::DeviceGone;
    if (!port_.isOpen()) return PortError::NotOpen;
    const QByteArray data = inputLen_ == 0 ? port_.readAll() : port_.read(inputLen_);
    received.assign(data.constData(), static_cast<std::size_t>(data.size()));
    if (!received.empty()) return PortError::None;
    // What came while no wait took the line's input in is still with the device; so is a hang-up,
    // which ends the port as the port's own notifier would have ended it.
    const DeviceInput input = deviceInput(std::intptr_t(port_.handle()));
    if (input.failed && input.waiting == 0) {
        gone_ = true;
        settleGone();
        return PortError::DeviceGone;
    }
    readStraight(std::intptr_t(port_.handle()), input.waiting, static_cast<std::size_t>(inputLen_), received);
    return PortError::None;
}

PortError QtSerialPort::discardInput() {
    if (settleGone()) return PortError::DeviceGone;
    if (!port_.isOpen()) return PortError::NotOpen;
    if (port_.clear(QSerialPort::Input)) return PortError::None;
    noteError(port_.error());
    return settleGone() ? PortError::DeviceGone : PortError::Io;
}

Readiness QtSerialPort::readiness() const {
    // Ready with bytes in the port's buffer or still with the device, and when a read would fail.
    if (gone_ || !port_.isOpen()) return Readiness::Ready;
    if (port_.bytesAvailable() > 0) return Readiness::Ready;
    const DeviceInput input = deviceInput(std::intptr_t(port_.handle()));
    if (input.waiting > 0 || input.failed) return Readiness::Ready;
    LineInput::awaited();
    return Readiness::Idle;
}

DeviceFacts QtSerialPort::describe(std::int16_t n, const DeviceMap& map, const std::string& baseDir) {
    DeviceFacts d;
    d.device = deviceForComPort(n, map, baseDir);
    if (d.device.empty()) return d;
    const QString path = QFile::decodeName(d.device.c_str());
    const QFileInfo file(path);
    d.exists = file.exists();
    d.accessible = d.exists && mayAccessDevice(d.device);
    // The system's list names devices by their real path; a /dev/serial/by-id link points there.
    const QString real = d.exists ? file.canonicalFilePath() : path;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() == real || info.systemLocation() == path || info.portName() == path) {
            d.serialPort = true;
            d.description = toCp1252(info.description());
            d.manufacturer = toCp1252(info.manufacturer());
            break;
        }
    }
    return d;
}

void QtSerialPort::noteError(QSerialPort::SerialPortError error) {
    if (isGoneError(error) && port_.isOpen()) gone_ = true;
}

bool QtSerialPort::settleGone() {
    if (gone_ && port_.isOpen()) {
        line_.release();
        port_.close();
    }
    return gone_;
}

}  // namespace vemro::ui
