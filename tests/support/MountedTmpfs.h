#pragma once

#include <string>

namespace bootwell::test {

// A small tmpfs mounted at an empty folder while the object lives: a file
// system of its own, for what crosses from one to another (a link, a
// rename), and for a file system that is mounted read-only. Linux, as root;
// Mounted() says whether the mount could be made here.
class MountedTmpfs {
public:
    explicit MountedTmpfs(std::string folder);
    ~MountedTmpfs();

    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    // Remounts it read-only, or writable again; false where that fails.
    bool ReadOnly(bool readOnly);

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace bootwell::test
