// Makes a child process end with the test that started it, however the test ends: a time-out's SIGKILL
// of the test leaves no simulator behind to answer the next run on the same link path.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace vemro::test {

// In the child after fork: SIGKILL when the thread that started it ends. A parent that ended before the
// request took hold is no longer the parent, and the child ends at once.
inline void endWithParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
}

}  // namespace vemro::test
