// The reading of log files beside the running program, with a progress box that can cancel it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/monitor/LogReader.h"
#include "core/monitor/PastRunChart.h"

class QProgressDialog;
class QWidget;

namespace vemro {

// Reads on a thread of its own, so that polling, the live chart and every window go on while a large
// file is read; the thread touches nothing but the files and its result (the run and its chart's
// extremes, built there too), which it hands back to the window thread. A reading that lasts longer than
// half a second shows a progress bar with "Abbrechen".
class RunLoading : public QObject {
    Q_OBJECT
public:
    // What a reading gives: the result (its run moved into `chart` when it was read), and the run as a
    // chart whose reckoned times count at the interval given.
    struct Loaded {
        LogReadResult result;
        std::shared_ptr<PastRunChart> chart;
    };

    // What reads the files on the thread: readLogs, or for the window's own tests one that takes its time.
    using Reader = std::function<LogReadResult(const std::vector<std::filesystem::path>&, const LogReadOptions&)>;

    // Starts reading `files`; `done` runs on the window thread with what was loaded, also when cancelled.
    RunLoading(const QStringList& files, int intervalSeconds, QWidget* over, std::function<void(Loaded&)> done,
               Reader reader = readLogs);
    // Cancels a reading still running and waits for its thread.
    ~RunLoading() override;

    // Cancels the reading and waits for its thread; what it read is not delivered.
    void stop();

    // The reading has ended or was stopped, and its result has been handled (a box about it answered):
    // the loading may go.
    bool done() const { return finished_ && !delivering_; }

private:
    void progress(std::uint64_t done, std::uint64_t total);
    void complete(std::shared_ptr<Loaded> loaded);

    std::atomic<bool> cancel_{false};
    std::function<void(Loaded&)> done_;
    QPointer<QProgressDialog> box_;
    std::thread thread_;
    bool finished_ = false;
    bool delivering_ = false;
};

}  // namespace vemro
