// The simulator's event loop: the pty, the modules, the faults, the transcript and the control FIFO.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "Faults.h"
#include "core/plant/LineFramer.h"
#include "core/plant/ModuleBus.h"
#include "Options.h"
#include "core/plant/Plant.h"
#include "PtyDevice.h"
#include "Transcript.h"

namespace vemro::modsim {

class Simulator {
public:
    // `out` receives the device path of every pty the simulator opens, one line each.
    Simulator(const Options& options, const Addresses& addresses, std::FILE* out);
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    ~Simulator();

    // Opens the transcript, the control FIFO and the device, and prints the device path. Returns an
    // error text, empty on success.
    std::string start();
    // Serves until `stopFd` becomes readable or a "quit" arrives.
    void run(int stopFd);

private:
    struct Pending {
        std::int64_t dueMicros;
        std::string bytes;
        bool flood;
    };

    std::int64_t nowMicros() const;
    double nowMillis() const { return static_cast<double>(nowMicros()) / 1000.0; }
    void note(std::string_view text);
    void advancePlant();
    int pollTimeoutMillis() const;

    void readDevice();
    void handleMessage(const FramedLine& line);
    bool isSilent(ModuleId module) const;
    void sendDue();
    // Puts out the trickling answers' bytes that are due; all of them when the fault has ended.
    void trickleDue();
    // Appends to what goes to the master, unless the program has left too much unread.
    void putOut(const std::string& bytes);
    void writeOutput();
    void checkHangup();
    void hangup();
    // A new device (the old one, if any, disappears); its path goes to `out` and the link follows.
    std::string reopen();

    std::string openControl();
    void readControl();
    void executeControl(std::string_view line);
    void applySet(const ControlCommand& command);

    Options options_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    Plant plant_;
    ModuleBus bus_;
    Faults faults_;
    GapFilter gap_;
    LineFramer framer_;
    Transcript transcript_;
    PtyDevice device_;
    std::unique_ptr<DeviceLink> link_;

    std::string output_;  // bytes not yet written to the master, from outputOffset_ on
    std::size_t outputOffset_ = 0;
    std::deque<Pending> pending_;      // answers not yet due, in order of their due time
    std::deque<std::string> trickle_;  // due answers leaving a byte at a time, from trickleOffset_ on
    std::size_t trickleOffset_ = 0;
    std::int64_t nextTrickleMicros_ = 0;  // when the next trickling byte leaves
    std::int64_t answersGiven_ = 0;
    std::int64_t answersSent_ = 0;
    std::int64_t hangupArmedAt_ = -1;  // when the last answer before a hang-up went out; -1: none
    bool hangupAnswerSeen_ = false;    // the last answer was seen waiting in the slave's queue
    std::int64_t lastPlantMicros_ = 0;

    int controlRead_ = -1;
    int controlKeepOpen_ = -1;  // our own writer, so the FIFO never reports end of file
    std::string controlBuffer_;
    bool controlCreated_ = false;
    bool quit_ = false;
};

}  // namespace vemro::modsim
