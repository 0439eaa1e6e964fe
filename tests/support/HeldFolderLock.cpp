#include "tests/support/HeldFolderLock.h"

#include "store/files/FolderLock.h"

#include <future>
#include <stdexcept>

namespace bootwell::test {

// A lock is held by the thread that took it (a Windows mutex is), so a
// thread of its own takes it and lets go of it.
HeldFolderLock::HeldFolderLock(const std::string& path)
{
    std::promise<bool> taken;
    std::future<bool> takenResult = taken.get_future();
    holder_ = std::jthread([path, &taken, released = release_.get_future()] {
        FolderLock lock(path);
        taken.set_value(lock.TryTake());
        released.wait();
    });
    if (!takenResult.get()) {
        throw std::runtime_error("the folder lock is held already");
    }
}

HeldFolderLock::~HeldFolderLock() { release_.set_value(); }

}  // namespace bootwell::test
