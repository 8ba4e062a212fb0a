// RunLoading: readLogs on a worker thread, its progress and result carried back to the window thread.
#include "gui/monitor/RunLoading.h"

#include <QProgressDialog>
#include <filesystem>
#include <vector>

namespace vemro {

namespace {

constexpr int kProgressSteps = 1000;
constexpr int kShowProgressAfterMs = 500;

}  // namespace

RunLoading::RunLoading(const QStringList& files, int intervalSeconds, QWidget* over, std::function<void(Loaded&)> done,
                       Reader reader)
    : done_(std::move(done)) {
    box_ = new QProgressDialog(QStringLiteral("Verlauf wird gelesen \u2026"), QStringLiteral("Abbrechen"), 0,
                               kProgressSteps, over);
    box_->setWindowTitle(QStringLiteral("Verlauf \u00f6ffnen"));
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setMinimumDuration(kShowProgressAfterMs);
    box_->setAutoClose(false);
    box_->setAutoReset(false);
    box_->setValue(0);
    connect(box_, &QProgressDialog::canceled, this, [this] { cancel_ = true; });

    std::vector<std::filesystem::path> paths;
    for (const QString& file : files) paths.emplace_back(file.toStdU16String());
    thread_ = std::thread([this, intervalSeconds, paths = std::move(paths), reader = std::move(reader)] {
        LogReadOptions options;
        options.cancel = &cancel_;
        options.progress = [this](std::uint64_t done, std::uint64_t total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { progress(done, total); }, Qt::QueuedConnection);
        };
        auto loaded = std::make_shared<Loaded>();
        loaded->result = reader(paths, options);
        if (loaded->result.status == LogReadStatus::Ok) {
            loaded->chart = std::make_shared<PastRunChart>(std::move(loaded->result.run), intervalSeconds);
        }
        QMetaObject::invokeMethod(
            this, [this, loaded] { complete(loaded); }, Qt::QueuedConnection);
    });
}

RunLoading::~RunLoading() { stop(); }

void RunLoading::stop() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
    finished_ = true;
    if (box_) box_->close();
}

void RunLoading::progress(std::uint64_t done, std::uint64_t total) {
    if (!box_ || total == 0) return;
    box_->setValue(static_cast<int>(done * kProgressSteps / total));
}

// `done` may show a box, whose event loop may start other readings or end the program: the loading is
// not let go until it returns.
void RunLoading::complete(std::shared_ptr<Loaded> loaded) {
    if (thread_.joinable()) thread_.join();
    finished_ = true;
    // Closing the progress box counts as its "Abbrechen": the reading was cancelled only if it came before.
    const bool cancelled = cancel_;
    if (box_) box_->close();
    if (cancelled) return;
    delivering_ = true;
    done_(*loaded);
    delivering_ = false;
}

}  // namespace vemro
