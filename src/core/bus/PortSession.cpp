// Port sessions over the shared port object.
#include "core/bus/PortSession.h"

#include <algorithm>
#include <utility>

namespace vemro {

PortSession::PortSession(PortSession&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), error_(other.error_) {}

PortSession& PortSession::operator=(PortSession&& other) noexcept {
    if (this != &other) {
        close();
        owner_ = std::exchange(other.owner_, nullptr);
        error_ = other.error_;
    }
    return *this;
}

PortSession::~PortSession() { close(); }

SerialPort& PortSession::port() const { return owner_->com_; }

void PortSession::close() {
    if (owner_ == nullptr) return;
    closeRegardless(owner_->com_);
    std::exchange(owner_, nullptr)->release();
}

PortSession SharedPort::open(std::int16_t comPortNumber, bool resetReadLength) {
    if (held_) return PortSession(nullptr, PortError::AlreadyOpen);
    // Held while it opens as well: an opening that waits (a gateway's connection) handles events, and
    // what runs in them finds the port taken, as during an exchange.
    held_ = true;
    ErrorState errors;
    errors.note(com_.setCommPort(comPortNumber));
    if (resetReadLength) errors.note(com_.setInputLen(0));
    errors.note(com_.open());
    if (errors.failed()) {
        // An open that half-succeeded must not leave the port open for nobody.
        if (errors.first() != PortError::AlreadyOpen && com_.isOpen()) closeRegardless(com_);
        // A user that began to wait meanwhile learns that the port is free.
        release();
        return PortSession(nullptr, errors.first());
    }
    return PortSession(this, PortError::None);
}

void SharedPort::release() {
    held_ = false;
    // A `released` may end another Wait (its dialog closes): only those still waiting are told.
    const std::vector<Wait*> waiting = waits_;
    for (Wait* wait : waiting) {
        if (std::find(waits_.begin(), waits_.end(), wait) != waits_.end()) wait->released_();
    }
}

SharedPort::~SharedPort() {
    for (Wait* wait : waits_) wait->port_ = nullptr;
}

SharedPort::Wait::Wait(SharedPort& port, std::function<void()> released)
    : port_(&port), released_(std::move(released)) {
    port_->waits_.push_back(this);
}

SharedPort::Wait::~Wait() {
    if (port_) std::erase(port_->waits_, this);
}

SharedPort::Use::~Use() {
    if (--port_.uses_ > 0 || !port_.whenIdle_) return;
    std::exchange(port_.whenIdle_, nullptr)();
}

}  // namespace vemro
