// QTcpSocket behind the port operations the core uses, for a gateway in raw TCP mode.
#include "gui/toolkit/TcpGatewayPort.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "core/bus/LineSettings.h"
#include "core/config/RefreshInterval.h"

#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/SocketSend.h"

namespace vemro::ui {

namespace {

// Taking in what the system holds for the socket ends after this many rounds against a gateway that
// never falls quiet; what comes later is the line's news, which the exchange drops by its own rules.
constexpr int kDiscardRounds = 64;

bool settled(QAbstractSocket::SocketState state) {
    return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
}

PortError connectFailure(QAbstractSocket::SocketError error) {
    switch (error) {
        // Nothing takes the connection at that address: as a COM number without a device.
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::SocketTimeoutError: return PortError::NoDevice;
        default: return PortError::Io;
    }
}

}  // namespace

std::chrono::milliseconds gatewayConnectTimeout(std::int16_t refreshSeconds) {
    if (refreshSeconds <= 0) return kGatewayConnectLimit;
    return std::min(std::chrono::milliseconds(RefreshInterval::milliseconds(refreshSeconds)), kGatewayConnectLimit);
}

TcpGatewayPort::TcpGatewayPort(std::string host, std::uint16_t port,
                               std::function<std::chrono::milliseconds()> connectTimeout)
    : host_(std::move(host)), port_(port), connectTimeout_(std::move(connectTimeout)) {
    // Only flags here: the news arrives inside the socket's own notifier, which must not see the socket
    // closed under it. The next operation ends the connection. A look for input that found none
    // reports a time-out, which is no loss of the connection.
    QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError error) {
        if (established_ && error != QAbstractSocket::SocketTimeoutError) gone_ = true;
    });
    QObject::connect(&socket_, &QAbstractSocket::disconnected, &socket_, [this] {
        if (established_) gone_ = true;
    });
}

TcpGatewayPort::~TcpGatewayPort() {
    *alive_ = false;
    established_ = false;
    socket_.abort();
}

PortError TcpGatewayPort::setCommPort(std::int16_t n) {
    settleGone();
    if (busy()) return PortError::AlreadyOpen;
    commPort_ = n;
    return PortError::None;
}

std::int16_t TcpGatewayPort::commPort() const { return commPort_; }

PortError TcpGatewayPort::setSettings(const std::string& settings) {
    // The gateway's own configuration sets its line; a text no serial port takes is refused all the same.
    return parseLineSettings(settings) ? PortError::None : PortError::InvalidArgument;
}

PortError TcpGatewayPort::setHandshaking(int mode) {
    // None, XON/XOFF and RTS are the gateway's business; both together no serial port here knows.
    return mode >= 0 && mode <= 2 ? PortError::None : PortError::InvalidArgument;
}

PortError TcpGatewayPort::setInputMode(int mode) {
    // Text (0) and binary (1) both hand over the bytes unchanged: text here is Windows-1252 bytes.
    return mode == 0 || mode == 1 ? PortError::None : PortError::InvalidArgument;
}

PortError TcpGatewayPort::setInputLen(int length) {
    if (length < 0) return PortError::InvalidArgument;
    inputLen_ = length;
    return PortError::None;
}

PortError TcpGatewayPort::open() {
    settleGone();
    if (busy()) return PortError::AlreadyOpen;
    gone_ = false;
    // The name lookup and the connection run in the background; the window's events are handled
    // meanwhile, as in every wait on the bus. A dialog or the probe that tries this port meanwhile
    // finds it busy (AlreadyOpen).
    const std::shared_ptr<bool> alive = alive_;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket_, &QAbstractSocket::stateChanged, &loop, [&loop](QAbstractSocket::SocketState state) {
        if (settled(state)) loop.quit();
    });
    socket_.connectToHost(fromCp1252(host_), port_, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (!settled(socket_.state())) {
        deadline.start(std::max(connectTimeout_(), std::chrono::milliseconds(1)));
        loop.exec();
    }
    // This port object went while the events were handled: nothing of it may be touched.
    if (!*alive) return PortError::Io;
    if (socket_.state() == QAbstractSocket::ConnectedState) {
        // Each character is its own segment the moment it is written, not held back to fill one.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        established_ = true;
        return PortError::None;
    }
    const PortError error =
        socket_.state() == QAbstractSocket::UnconnectedState ? connectFailure(socket_.error()) : PortError::NoDevice;
    socket_.abort();
    return error;
}

PortError TcpGatewayPort::close() {
    const bool wasOpen = established_ || gone_;
    established_ = false;
    gone_ = false;
    // At once: what the system had no room for yet goes with the connection.
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
    return wasOpen ? PortError::None : PortError::NotOpen;
}

bool TcpGatewayPort::isOpen() const {
    return established_ && !gone_ && socket_.state() == QAbstractSocket::ConnectedState;
}

PortError TcpGatewayPort::write(std::string_view bytes) {
    if (settleGone()) return PortError::DeviceGone;
    if (!isOpen()) return PortError::NotOpen;
    // Straight to the system while nothing waits in the socket's own buffer: the bytes leave at once,
    // and no notifier wakes the wait that follows only to learn that they have. What the system cannot
    // take now goes through the socket's buffer, behind them.
    if (socket_.bytesToWrite() == 0) {
        const SendOutcome outcome = sendNow(socket_.socketDescriptor(), bytes);
        if (outcome.broken) {
            gone_ = true;
            settleGone();
            return PortError::DeviceGone;
        }
        bytes.remove_prefix(outcome.sent);
        if (bytes.empty()) return PortError::None;
    }
    const auto size = static_cast<qint64>(bytes.size());
    // flush() hands the bytes to the system at once without waiting for them to leave, so the pacing
    // of the waits that follow is the pacing on the line.
    const bool taken = socket_.write(bytes.data(), size) == size;
    (void)socket_.flush();
    if (settleGone()) return PortError::DeviceGone;
    return taken ? PortError::None : PortError::Io;
}

PortError TcpGatewayPort::read(std::string& received) {
    received.clear();
    if (settleGone()) return PortError::DeviceGone;
    if (!isOpen()) return PortError::NotOpen;
    const QByteArray data = inputLen_ == 0 ? socket_.readAll() : socket_.read(inputLen_);
    received.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return PortError::None;
}

PortError TcpGatewayPort::discardInput() {
    if (settleGone()) return PortError::DeviceGone;
    if (!isOpen()) return PortError::NotOpen;
    (void)socket_.readAll();
    // What has arrived and the socket's notifier has not taken in yet: a look that does not wait.
    for (int round = 0; round < kDiscardRounds && socket_.waitForReadyRead(0); ++round) (void)socket_.readAll();
    return settleGone() ? PortError::DeviceGone : PortError::None;
}

Readiness TcpGatewayPort::readiness() const {
    // A read takes only what the socket's notifier put into its buffer while events were processed.
    if (!isOpen()) return Readiness::Ready;
    return socket_.bytesAvailable() > 0 ? Readiness::Ready : Readiness::Idle;
}

bool TcpGatewayPort::busy() const {
    return (established_ && !gone_) || socket_.state() != QAbstractSocket::UnconnectedState;
}

bool TcpGatewayPort::settleGone() {
    if (gone_ && socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
    return gone_;
}

}  // namespace vemro::ui
