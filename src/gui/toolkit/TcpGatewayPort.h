// The port object `Com` over a TCP connection to an RS485-to-Ethernet gateway in raw mode.
#pragma once

#include <QTcpSocket>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/bus/SerialPort.h"

namespace vemro::ui {

// How long opening waits for the gateway to take the connection: one polling interval, at most
// kGatewayConnectLimit, which also holds when refreshing has no interval (0). A gateway on the local
// network takes a connection within milliseconds; the limit covers one lost connection request (the
// system repeats it after a second) and keeps the settings dialog's probe and the program's end from
// waiting long on a gateway that does not answer at all.
inline constexpr std::chrono::milliseconds kGatewayConnectLimit{3000};
std::chrono::milliseconds gatewayConnectTimeout(std::int16_t refreshSeconds);

// A gateway in raw mode ("TCP server") passes every byte to its serial line and back unchanged; its
// line parameters are set in the gateway, so Settings and Handshaking are only checked here. Opening
// connects, waiting with the window's events handled, and fails when the host is not found, the
// connection is refused or the time-out passes; closing ends the connection. Reads and writes never
// wait, as on a serial port. Every write leaves at once as segments of its own (no delay for
// coalescing), so the pauses between characters stay on the line. When the gateway ends the
// connection, the port fails with DeviceGone until it is closed or reopened, as for a vanished device.
class TcpGatewayPort : public SerialPort {
public:
    // `host` is a name or an IPv4 or IPv6 address without brackets; `connectTimeout` is asked at each
    // opening, so a new polling interval takes effect at once.
    TcpGatewayPort(std::string host, std::uint16_t port, std::function<std::chrono::milliseconds()> connectTimeout);
    ~TcpGatewayPort() override;
    TcpGatewayPort(const TcpGatewayPort&) = delete;
    TcpGatewayPort& operator=(const TcpGatewayPort&) = delete;

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }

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
    // Empties the socket's buffer and what the system holds for it.
    PortError discardInput() override;
    // Ready once the socket's notifier has taken bytes in, or when a read would fail.
    Readiness readiness() const override;

private:
    // True while a connection is being made or stands.
    bool busy() const;
    // Ends the connection of a gateway that went away; true until the port is closed or reopened.
    bool settleGone();

    std::string host_;
    std::uint16_t port_;
    std::function<std::chrono::milliseconds()> connectTimeout_;
    QTcpSocket socket_;
    std::int16_t commPort_ = 0;
    int inputLen_ = 0;
    bool established_ = false;  // open() connected, and close() has not ended it since
    bool gone_ = false;
    // Lets an open() that waits know, after its wait, whether the port object still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vemro::ui
