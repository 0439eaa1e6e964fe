#pragma once

#include "store/FileSystem.h"

#include <map>
#include <string>
#include <string_view>

namespace bootwell::test {

// Stands in as the active file system while it lives: a disk with room for
// only so many more bytes in files whose path begins with a prefix. A write
// that does not fit takes what still fits, as write(2) does on a filling
// disk; the next one fails with ENOSPC. Everything else goes to the real
// file system.
class FullDisk : public FileSystem {
public:
    FullDisk(std::string_view prefix, std::size_t roomLeft);

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    int Open(const char* path, int flags, mode_t mode) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override;
    int Close(int fd) override;

private:
    std::string prefix_;
    std::size_t roomLeft_;
    std::map<int, bool> limited_;  // by descriptor: opened under the prefix
    ScopedFileSystem active_;
};

}  // namespace bootwell::test
