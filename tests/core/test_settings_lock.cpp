// The settings file's lock: one holder at a time, given up by the system when the holder's process ends.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <memory>

#include "core/config/SettingsLock.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

namespace fs = std::filesystem;
using State = SettingsLock::State;

TEST(SettingsLock, OneHolderAtATimeForEachFile) {
    test::TempDir dir;
    const std::string path = settingsLockPath((dir.path() / "Einstellungen.ini").string());
    auto first = std::make_unique<SettingsLock>(path);
    EXPECT_EQ(first->state(), State::Held);
    EXPECT_TRUE(fs::exists(path));
    // A second opening conflicts even in the same process: the lock is the open file's.
    EXPECT_EQ(SettingsLock(path).state(), State::HeldElsewhere);
    // Another settings file has a lock of its own.
    EXPECT_EQ(SettingsLock(settingsLockPath((dir.path() / "Andere.ini").string())).state(), State::Held);
    first.reset();
    EXPECT_EQ(SettingsLock(path).state(), State::Held);
}

TEST(SettingsLock, AFolderWithoutTheFileIsNoHolder) {
    test::TempDir dir;
    const std::string path = settingsLockPath((dir.path() / "missing" / "Einstellungen.ini").string());
    EXPECT_EQ(SettingsLock(path).state(), State::Unavailable);
    EXPECT_EQ(SettingsLock(path).state(), State::Unavailable);
}

#ifndef _WIN32
TEST(SettingsLock, AReadOnlyFolderLocksALockFileItHoldsAndCannotMakeOne) {
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions are not enforced for root";
    test::TempDir dir;
    const std::string kept = settingsLockPath((dir.path() / "Einstellungen.ini").string());
    SettingsLock(kept).state();  // leaves the lock file behind, as every run does
    fs::permissions(dir.path(), fs::perms(0555));
    const State onKept = SettingsLock(kept).state();
    const State onNew = SettingsLock(settingsLockPath((dir.path() / "Neu.ini").string())).state();
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(onKept, State::Held);
    EXPECT_EQ(onNew, State::Unavailable);
}

// A holder in another process blocks the lock; killed with SIGKILL, it leaves it free.
TEST(SettingsLock, AKilledHolderLeavesItFree) {
    test::TempDir dir;
    const std::string path = settingsLockPath((dir.path() / "Einstellungen.ini").string());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const SettingsLock lock(path);
        const char held = lock.state() == State::Held ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    const bool told = ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    const State whileHeld = SettingsLock(path).state();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(told);
    EXPECT_EQ(held, 'y');
    EXPECT_EQ(whileHeld, State::HeldElsewhere);
    EXPECT_EQ(SettingsLock(path).state(), State::Held);
}
#endif

}  // namespace
}  // namespace vemro
