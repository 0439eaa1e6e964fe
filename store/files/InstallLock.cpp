#include "store/files/InstallLock.h"

namespace bootwell {

InstallLock::InstallLock(const PlatformFolder& install) : lock_(install)
{
    lock_.installation_ = true;
    taken_ = lock_.TakeWithinBound();
    if (!taken_) {
        holder_ = lock_.Holder();
    }
}

InstallLock::~InstallLock() = default;

}  // namespace bootwell
