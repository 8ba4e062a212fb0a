// Runs part of a case with an ordinary user's rights: root is exempt from file permissions, so a
// permission fault only shows for someone else.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vemro::test {

inline constexpr uid_t kUnprivilegedId = 65534;  // "nobody"

// Under root, switches the whole process to kUnprivilegedId (real and effective ids, no supplementary
// groups) and back on destruction; root stays the saved id so that the way back is open. Under any
// other user it changes nothing: that user's permissions already apply.
class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        groups_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
        if (::getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0) groups_.clear();
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, 0) != 0 ||
            ::setresuid(kUnprivilegedId, kUnprivilegedId, 0) != 0) {
            restore();
            return;
        }
        dropped_ = active_ = true;
    }
    ~Unprivileged() {
        if (dropped_) restore();
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // False when root could not give up its rights (no CAP_SETUID, say): the case cannot run.
    bool active() const { return active_; }

private:
    // A test program that cannot take root's rights back would run its remaining cases as the wrong
    // user and judge them wrongly: it stops instead.
    void restore() {
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
            ::setgroups(groups_.size(), groups_.data()) != 0) {
            std::perror("Unprivileged: cannot take root's rights back");
            std::abort();
        }
    }

    std::vector<gid_t> groups_;
    bool dropped_ = false;
    bool active_ = false;
};

}  // namespace vemro::test
