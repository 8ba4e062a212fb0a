// The reading of log files beside the running program, with a progress box that can cancel it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/monitor/LogReader.h"

class QProgressDialog;
class QWidget;

namespace vemro {

// Reads on a thread of its own, so that polling, the live chart and every window go on while a large
// file is read; the reading touches nothing but the files and its result, which it hands back to the
// window thread. A reading that lasts longer than half a second shows a progress bar with "Abbrechen".
class RunLoading : public QObject {
    Q_OBJECT
public:
    // Starts reading `files`; `done` runs on the window thread with the result, also when cancelled.
    RunLoading(const QStringList& files, QWidget* over, std::function<void(LogReadResult&)> done);
    // Cancels a reading still running and waits for its thread.
    ~RunLoading() override;

    bool finished() const { return finished_; }

private:
    void progress(std::uint64_t done, std::uint64_t total);
    void complete(std::shared_ptr<LogReadResult> result);

    std::atomic<bool> cancel_{false};
    std::function<void(LogReadResult&)> done_;
    QPointer<QProgressDialog> box_;
    std::thread thread_;
    bool finished_ = false;
};

}  // namespace vemro
