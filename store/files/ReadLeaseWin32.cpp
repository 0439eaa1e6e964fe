#include "store/files/ReadLease.h"

#include <utility>

namespace bootwell {

// Windows tells nobody that another opens a file to write it: there is no
// lease, and a save reads the file again to compare it.

ReadLease::~ReadLease() { Release(); }

ReadLease::ReadLease(ReadLease&& other) noexcept : file_(std::move(other.file_)), slot_(std::exchange(other.slot_, -1))
{
}

ReadLease& ReadLease::operator=(ReadLease&& other) noexcept
{
    if (this != &other) {
        Release();
        file_ = std::move(other.file_);
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

ReadLease ReadLease::Take(PlatformFile& /*file*/) { return {}; }

bool ReadLease::Unbroken() const { return false; }

bool ReadLease::Proves(const TargetFile& /*target*/, const FileSnapshot& /*asRead*/, FileSnapshot& /*now*/) const
{
    return false;
}

void ReadLease::Release()
{
    slot_ = -1;
    file_ = PlatformFile();
}

}  // namespace bootwell
