// Port sessions: the one port object is shared; only the holder of a session talks on it and closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/bus/SerialPort.h"

namespace vemro {

class SharedPort;

// Holds the open port for one batch of exchanges and closes it on every path. Move-only.
// A session that failed to open holds nothing: it converts to false and error() says why.
class PortSession {
public:
    PortSession() = default;
    PortSession(PortSession&& other) noexcept;
    PortSession& operator=(PortSession&& other) noexcept;
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;
    ~PortSession();

    explicit operator bool() const { return owner_ != nullptr; }
    PortError error() const { return error_; }
    // The port, for SendCommand and ReceiveAnswer. Only valid while the session holds it.
    SerialPort& port() const;
    // Closes the port and gives it back; later calls do nothing.
    void close();

private:
    friend class SharedPort;
    PortSession(SharedPort* owner, PortError error) : owner_(owner), error_(error) {}

    SharedPort* owner_ = nullptr;
    PortError error_ = PortError::None;
};

// The port object `Com` as its users share it, and the program's end as they keep it.
class SharedPort {
public:
    explicit SharedPort(SerialPort& com) : com_(com) {}
    // A Wait that outlives the port (a dialog destroyed after the main window's members) then does nothing.
    ~SharedPort();
    SharedPort(const SharedPort&) = delete;
    SharedPort& operator=(const SharedPort&) = delete;

    // Marks an entry point of one of the port's users (the polling cycle, a dialog's pass) as being on
    // the stack for the Use's lifetime, with or without a session.
    class Use {
    public:
        explicit Use(SharedPort& port) : port_(port) { ++port_.uses_; }
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        SharedPort& port_;
    };
    // True while a Use lives.
    bool inUse() const { return uses_ > 0; }

    // The program ends: from now on no cycle or pass starts, a reading pass stops after its current
    // exchange, and a sending pass runs to its end so that a module never keeps half of an edit.
    void requestEnd() { endRequested_ = true; }
    bool endRequested() const { return endRequested_; }
    // `then` runs once, when the last Use now alive leaves the stack.
    void whenIdle(std::function<void()> then) { whenIdle_ = std::move(then); }

    // A user that finds the port held by a session of this program and waits for its release: `released`
    // runs each time a session closes while the Wait lives. It runs inside the closing holder's own call,
    // which is still on the stack, so it only takes note and tries again later. While any Wait lives, no
    // polling cycle starts, so the waiter is the next to open the port. Destroying the Wait stops waiting.
    class Wait {
    public:
        Wait(SharedPort& port, std::function<void()> released);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        friend class SharedPort;
        SharedPort* port_;
        std::function<void()> released_;
    };
    // True while a Wait lives.
    bool awaited() const { return !waits_.empty(); }

    // The port use pattern: clear the error state, select `comPortNumber`, optionally set the read
    // length to 0 (the polling cycle), open. Fails without touching the port when a session holds it.
    PortSession open(std::int16_t comPortNumber, bool resetReadLength = false);
    // True while a session holds the port or is being opened.
    bool held() const { return held_; }
    // The bare port object, for applying line parameters and for the port probe; never for exchanges.
    SerialPort& com() { return com_; }

private:
    friend class PortSession;
    void release();

    SerialPort& com_;
    bool held_ = false;
    int uses_ = 0;
    bool endRequested_ = false;
    std::function<void()> whenIdle_;
    std::vector<Wait*> waits_;
};

}  // namespace vemro
