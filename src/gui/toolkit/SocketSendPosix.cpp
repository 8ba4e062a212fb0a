// Sending on a socket descriptor with the POSIX send().
#include "gui/toolkit/SocketSend.h"

#include <sys/socket.h>

#include <cerrno>

namespace vemro::ui {

SendOutcome sendNow(qintptr socket, std::string_view bytes) {
    SendOutcome outcome;
    while (outcome.sent < bytes.size()) {
        // No SIGPIPE for a connection the gateway has ended: the error says it.
        const ssize_t n = ::send(static_cast<int>(socket), bytes.data() + outcome.sent, bytes.size() - outcome.sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outcome.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            outcome.broken = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
            break;
        }
    }
    return outcome;
}

}  // namespace vemro::ui
