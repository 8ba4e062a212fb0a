// A QProcess of a test that ends with the test, however the test ends.
#pragma once

#include <unistd.h>

#include <QProcess>

#include "support/EndsWithParent.h"

namespace vemro::test {

// `process`, started from this thread afterwards, ends when this thread does.
inline void endWithTest(QProcess& process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] { endWithParent(parent); });
}

}  // namespace vemro::test
