#pragma once

#include <future>
#include <string>
#include <thread>

namespace bootwell::test {

// Another wizard in the middle of its check and replacement: it holds the
// lock of the folder that holds `path`, on a thread of its own, for as long
// as the object lives.
class HeldFolderLock {
public:
    explicit HeldFolderLock(const std::string& path);
    ~HeldFolderLock();

    HeldFolderLock(const HeldFolderLock&) = delete;
    HeldFolderLock& operator=(const HeldFolderLock&) = delete;

private:
    std::promise<void> release_;
    std::jthread holder_;
};

}  // namespace bootwell::test
