// Sending on a socket descriptor with Winsock's send().
#include "gui/toolkit/SocketSend.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>

namespace vemro::ui {

SendOutcome sendNow(qintptr socket, std::string_view bytes) {
    SendOutcome outcome;
    while (outcome.sent < bytes.size()) {
        const int size = static_cast<int>(std::min<std::size_t>(bytes.size() - outcome.sent, INT_MAX));
        // Qt keeps its sockets non-blocking: a full buffer is WSAEWOULDBLOCK, not a wait.
        const int n = ::send(static_cast<SOCKET>(socket), bytes.data() + outcome.sent, size, 0);
        if (n > 0) {
            outcome.sent += static_cast<std::size_t>(n);
        } else {
            outcome.broken = !(n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK);
            break;
        }
    }
    return outcome;
}

}  // namespace vemro::ui
