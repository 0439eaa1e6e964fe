#pragma once

#include <dirent.h>

#include <cstdlib>
#include <set>

namespace bootwell::test {

// The descriptors this process holds open right now, leaving out the one
// used to list them.
inline std::set<int> OpenDescriptors()
{
    std::set<int> open;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return open;
    }
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.') {
            const int handle = std::atoi(entry->d_name);
            if (handle != own) {
                open.insert(handle);
            }
        }
    }
    ::closedir(listing);
    return open;
}

}  // namespace bootwell::test
