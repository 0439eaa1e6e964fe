#pragma once

#include <string>

namespace bootwell::test {

// An inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL) set on the file while the
// object lives, and cleared again at its end, so that the test's folder
// can be removed. Linux, as root; Set() says whether the
// file system took it.
class InodeFlag {
public:
    InodeFlag(std::string path, int flag);
    ~InodeFlag();

    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;

    bool Set() const { return set_; }
    // Lifts it before the object ends.
    void Clear();

private:
    std::string path_;
    int flag_;
    bool set_ = false;
};

}  // namespace bootwell::test
