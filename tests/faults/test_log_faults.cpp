// The temperature log against a log folder that is missing or read-only and a disk that fills up:
// the messages of every cycle, polling that goes on, and a file that holds every row reported written
// and no part of another one. A full disk is played by the process's file size limit (RLIMIT_FSIZE,
// SIGXFSZ ignored): a write beyond it fails and one that crosses it writes only a part, as on a full
// disk, without a mount or root.
#include <sys/resource.h>
#include <sys/stat.h>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <functional>

#include "faults/FaultRig.h"
#include "faults/FaultTest.h"
#include "faults/Unprivileged.h"
#include "core/monitor/PollingCycle.h"

using namespace vemro;
using test::FaultRig;
using test::kNone;
using test::Shown;

namespace {

// Files written by this process can grow to `bytes` from apply() until destruction; SIGXFSZ does not
// end the process meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : bytes_(bytes) {}
    ~FileSizeLimit() {
        if (!applied_) return;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    void apply() {
        if (applied_ || ::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes_;
        applied_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        if (!applied_) std::signal(SIGXFSZ, previous_);
    }
    bool applied() const { return applied_; }

private:
    rlim_t bytes_;
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
    bool applied_ = false;
};

}  // namespace

class TestLogFaults : public test::FaultTest {
    Q_OBJECT

private:
    // A cycle, run by `runCycle` when given, that polls all three values and shows exactly `shown`;
    // refreshing stays on.
    void cyclePollsAndShows(const std::vector<Shown>& shown, const std::function<bool()>& runCycle = {}) {
        FaultRig& rig = *rig_;
        rig.plant->takeNew();
        const std::size_t chartRows = rig.chartRows();
        QVERIFY(runCycle ? runCycle() : rig.cycle());
        QCOMPARE(rig.takeShown(), shown);
        QVERIFY(rig.refreshing());
        const auto answered = FaultRig::answeredCaptions(rig.plant->takeNew());
        QCOMPARE(answered.size(), std::size_t(3));
        for (const auto& [label, value] : answered) QCOMPARE(rig.caption(label.toLatin1().constData()), value);
        QVERIFY(rig.chartRows() > chartRows);
    }

    // The message of a failed start: the folder and the system's reason on its second line.
    Shown startFailed(const std::string& reason) const {
        return {std::string(kLogStartFailedMessage) + "\r" + rig_->logDir() + ": " + reason, MessageIcon::Warning};
    }

    // With the folder writable again, the next cycle starts the log with its first row.
    void logStartsAgain() {
        FaultRig& rig = *rig_;
        cyclePollsAndShows(kNone);
        QVERIFY(rig.program->log().open);
        QCOMPARE(rig.logFiles().size(), std::size_t(1));
        QCOMPARE(FaultRig::logLines(rig.logFiles()[0]), FaultRig::withHeader({rig.shownRow()}));
        QVERIFY(rig.queuedCallHandled());
    }

private slots:
    // Every cycle tries to start the log again, and says so when it fails.
    void logFolderMissing() {
        FaultRig& rig = *rig_;
        std::filesystem::remove(rig.logDir());
        QVERIFY(rig.start());
        rig.switchOn();
        QVERIFY(rig.loggingIndicatorShown());
        for (int cycle = 0; cycle < 2; ++cycle) {
            cyclePollsAndShows({startFailed("Ordner nicht gefunden")});
            QVERIFY(!rig.program->log().open);
        }
        QVERIFY(!std::filesystem::exists(rig.logDir()));
        std::filesystem::create_directory(rig.logDir());
        logStartsAgain();
    }

    void logFolderReadOnly() {
        FaultRig& rig = *rig_;
        QVERIFY(rig.start());
        QCOMPARE(::chmod(rig.logDir().c_str(), 0555), 0);
        // The device stays open to the ordinary user who runs the cycles.
        const std::string device = rig.plant->device().toStdString();
        QCOMPARE(::chmod(device.c_str(), 0666), 0);
        rig.switchOn();
        {
            test::Unprivileged user;
            if (!user.active()) {
                count_.skip();
                QSKIP("running as root, which cannot give up its rights here: a read-only folder cannot be "
                      "tried");
            }
            for (int cycle = 0; cycle < 2; ++cycle) {
                cyclePollsAndShows({startFailed("keine Berechtigung")});
                QVERIFY(!rig.program->log().open);
            }
        }
        QVERIFY(rig.logFiles().empty());
        QCOMPARE(::chmod(rig.logDir().c_str(), 0755), 0);
        logStartsAgain();
    }

    void diskFull_data() {
        QTest::addColumn<int>("goodRows");  // rows written before the disk is full
        QTest::addColumn<int>("room");      // bytes left on the disk then
        QTest::addColumn<bool>("atStart");  // the start fails (else a row)
        QTest::newRow("full when the log starts") << 0 << 0 << true;
        QTest::newRow("full in the middle of a row") << 2 << 5 << false;
        QTest::newRow("full at the end of a row") << 1 << 0 << false;
    }
    void diskFull() {
        QFETCH(int, goodRows);
        QFETCH(int, room);
        QFETCH(bool, atStart);
        // The limit plays the full disk, and the reason names the limit.
        const Shown shown = atStart ? startFailed("Grenze der Dateigr\xF6\xDF"
                                                  "e erreicht")
                                    : Shown{kLogWriteFailedMessage, MessageIcon::Warning};
        FaultRig& rig = *rig_;
        QVERIFY(rig.start());
        rig.switchOn();
        QStringList rows;
        for (int i = 0; i < goodRows; ++i) {
            cyclePollsAndShows(kNone);
            rows << rig.shownRow();
        }
        const std::uintmax_t size = goodRows > 0 ? std::filesystem::file_size(rig.logFiles().at(0)) : 0;

        for (int cycle = 0; cycle < 2; ++cycle) {
            // The disk fills up once the cycle holds the port: the port's lock file is written as it
            // opens, and a full disk before that keeps the port closed instead. Only the cycle runs
            // under the limit, so that the test's own output is never cut short.
            cyclePollsAndShows({shown}, [&] {
                FileSizeLimit full(size + static_cast<rlim_t>(room));
                QTimer filling;
                filling.setInterval(1);
                QObject::connect(&filling, &QTimer::timeout, [&] {
                    if (rig.window->port().held()) full.apply();
                });
                filling.start();
                return rig.cycle() && full.applied();
            });
            // A failed row leaves the log open; a failed start leaves no file behind.
            QCOMPARE(rig.program->log().open, goodRows > 0);
            if (goodRows > 0) {
                QCOMPARE(FaultRig::logLines(rig.logFiles().at(0)), FaultRig::withHeader(rows));
            } else {
                QVERIFY(rig.logFiles().empty());
            }
        }

        // Space again: the next row follows the ones written, in the same file.
        cyclePollsAndShows(kNone);
        rows << rig.shownRow();
        QCOMPARE(rig.logFiles().size(), std::size_t(1));
        QCOMPARE(FaultRig::logLines(rig.logFiles().at(0)), FaultRig::withHeader(rows));
        QVERIFY(rig.queuedCallHandled());
    }
};

QTEST_MAIN(TestLogFaults)
#include "test_log_faults.moc"
