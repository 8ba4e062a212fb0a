// Hands bytes straight to a connected stream socket's buffer in the system, never waiting.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <string_view>

namespace vemro::ui {

// What sendNow did: the first `sent` bytes went to the system. Fewer than given without `broken`: the
// system's buffer is full for now. `broken`: the connection is gone.
struct SendOutcome {
    std::size_t sent = 0;
    bool broken = false;
};

// `socket` is the descriptor of a connected non-blocking TCP socket (QAbstractSocket::socketDescriptor).
SendOutcome sendNow(qintptr socket, std::string_view bytes);

}  // namespace vemro::ui
