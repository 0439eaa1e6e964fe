#include "store/files/ProcessCheck.h"

#include "store/files/linux/FileCalls.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace bootwell {

using namespace linux_files;

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

bool ProcessIsRunning(unsigned long id)
{
    // 0 and what no pid_t holds would name a group or nothing at all.
    if (id == 0 || id > static_cast<unsigned long>(INT_MAX)) {
        return false;
    }
    return Files().Kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace bootwell
