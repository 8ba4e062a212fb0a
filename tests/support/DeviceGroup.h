// The group a test gives its device files to, standing for the group a system gives serial devices to.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vemro::test {

// Root may give a file to any group and takes dialout, as the system's serial devices have it; anyone
// else may give files only to a group of their own and takes the first one that is not root's group
// and has a name. Null when there is none.
inline const group* deviceGroup() {
    if (::geteuid() == 0) return ::getgrnam("dialout");
    std::vector<gid_t> groups{::getegid()};
    if (const int more = ::getgroups(0, nullptr); more > 0) {
        groups.resize(1 + static_cast<std::size_t>(more));
        groups.resize(1 + static_cast<std::size_t>(std::max(0, ::getgroups(more, groups.data() + 1))));
    }
    for (const gid_t gid : groups)
        if (const group* named = gid != 0 ? ::getgrgid(gid) : nullptr) return named;
    return nullptr;
}

}  // namespace vemro::test
