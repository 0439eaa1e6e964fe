#pragma once

#include "store/files/PlatformFile.h"

#include <memory>

namespace bootwell {

class TargetFile;

// Keeps every other writer away from the file a save is about to replace,
// from its check to its replacement, where the platform can prove that
// nobody else writes it: on Linux a write lease on the descriptor the
// check reads it with, which the kernel grants only while no other
// descriptor has the file open (so a server that keeps its configuration
// open is refused it) and breaks as soon as another opens it; on Windows a
// handle that refuses to share writing, which opens only while no other
// handle writes the file and refuses every new one. Where it holds, the
// file replaced can be kept as it is, nothing copied: nobody can change it
// afterwards. A file with another hard link is never so kept: whoever holds
// that name writes it still.
class WriterExclusion {
public:
    WriterExclusion();
    ~WriterExclusion();

    WriterExclusion(const WriterExclusion&) = delete;
    WriterExclusion& operator=(const WriterExclusion&) = delete;

    // Takes it on the target, which `file` has open for reading (and holds
    // open until the exclusion ends).
    void Take(const TargetFile& target, const PlatformFile& file);
    bool Held() const { return held_; }
    // Once the file was replaced: whether it held from Take until now, with
    // no other name given to the file meanwhile.
    bool HeldThroughout() const;
    // How many names the file had besides the target's, as Take found it.
    unsigned OtherLinks() const { return otherLinks_; }

private:
    struct State;  // WriterExclusionLinux.cpp, WriterExclusionWin32.cpp
    std::unique_ptr<State> state_;
    bool held_ = false;
    unsigned otherLinks_ = 0;
};

}  // namespace bootwell
