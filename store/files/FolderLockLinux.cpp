#include "store/files/FolderLock.h"

#include "store/files/PlatformFile.h"
#include "store/files/linux/Accounts.h"
#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace bootwell {

using namespace linux_files;

void PauseBeforeRetry(unsigned milliseconds) { Files().Pause(milliseconds); }

namespace {

// A number of /proc/locks, as the kernel writes it there.
bool ParseNumber(std::string_view text, int base, unsigned long& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Whether "major:minor:inode" of /proc/locks (the device in hexadecimal)
// names that folder.
bool NamesFolder(std::string_view where, uint64_t device, uint64_t inode)
{
    const std::size_t first = where.find(':');
    const std::size_t second = where.find(':', first + 1);
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long number = 0;
    return first != std::string_view::npos && second != std::string_view::npos &&
           ParseNumber(where.substr(0, first), 16, major) &&
           ParseNumber(where.substr(first + 1, second - first - 1), 16, minor) &&
           ParseNumber(where.substr(second + 1), 10, number) && major == ::major(device) && minor == ::minor(device) &&
           number == inode;
}

// A run or undo of the wizard, by the name its program was started by.
bool IsWizardProgram(std::string_view program)
{
    return program == "bootwell" || program == "bootwell-dialog" || program == "check_bellwick";
}

std::string AccountOf(unsigned long process)
{
    struct stat status {};
    return stat(("/proc/" + std::to_string(process)).c_str(), &status) == 0 ? AccountName(status.st_uid)
                                                                            : std::string();
}

std::string ProgramOf(unsigned long process)
{
    std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

// A descriptor of its own: a lock is held by one open of the folder, and
// another open of it, in this process too, waits for it.
void FolderLock::Open(const PlatformFolder& folder)
{
    if (!folder.IsOpen()) {
        return;
    }
    native_ = Files().OpenAt(static_cast<int>(folder.Get()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    if (native_ != PlatformFile::Closed && Files().Fstat(static_cast<int>(native_), status) == 0) {
        identity_ = {status.st_dev, status.st_ino, true};
    }
}

void FolderLock::Release() noexcept
{
    // Closing the descriptor lets go of the lock.
    if (native_ != PlatformFile::Closed) {
        Files().Close(static_cast<int>(native_));
        native_ = PlatformFile::Closed;
    }
}

bool FolderLock::TakeOnce()
{
    if (native_ == PlatformFile::Closed) {
        return true;
    }
    for (;;) {
        if (Files().Flock(static_cast<int>(native_), LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return true;
        }
        if (errno != EINTR) {
            // Only another holder stops the work; a folder that takes no
            // locks at all is worked in as before.
            return errno != EWOULDBLOCK;
        }
    }
}

// The kernel lists every lock in /proc/locks with its holder's process:
// "1: FLOCK  ADVISORY  WRITE 4242 08:01:1183 0 EOF", and a process that
// waits for it as "1: -> FLOCK ...".
LockHolder FolderLock::Holder() const
{
    LockHolder holder;
    if (!identity_.Known) {
        return holder;
    }
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number;
        std::string kind;
        std::string advisory;
        std::string access;
        std::string process;
        std::string where;
        fields >> number >> kind >> advisory >> access >> process >> where;
        unsigned long id = 0;
        if (kind == "FLOCK" && access == "WRITE" && NamesFolder(where, identity_.Volume, identity_.Index) &&
            ParseNumber(process, 10, id) && id != 0) {
            holder.Process = id;
            holder.Program = ProgramOf(id);
            holder.Account = AccountOf(id);
            holder.IsWizard = IsWizardProgram(holder.Program);
            break;
        }
    }
    return holder;
}

}  // namespace bootwell
