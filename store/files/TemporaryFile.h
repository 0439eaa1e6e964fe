#pragma once

#include "store/files/FileProblem.h"
#include "store/files/PlatformFile.h"

#include <string>
#include <string_view>

namespace bootwell {

class PlatformFolder;
class TargetFile;

// A file beside the target that is to take its place: a save's new text,
// or the text undo puts back. Its name, .<name>.<process>.<number>.tmp,
// says whose it is, so that what a killed wizard left can be told from
// anything else and removed (RemoveLeftoversBeside). It is removed again
// unless it took the target's place, but never while the target it was to
// replace is missing: it may then hold the only text.
class TemporaryFile {
public:
    TemporaryFile(const TargetFile& target, bool targetExists);
    ~TemporaryFile();

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A new file under a free name, which only this account may read
    // where it is to replace a file that exists.
    FileProblem Create();
    // Instead, a hard link of the file `existing` of `folder` under a free
    // name; the system's refusal where there can be none (LinkRefused).
    FileProblem Link(const PlatformFolder& folder, std::string_view existing);

    // The file Create made, open for writing.
    PlatformFile& File() { return file_; }
    const std::string& Name() const { return name_; }
    // It is the target now.
    void Placed() { name_.clear(); }

private:
    const TargetFile& target_;
    bool targetExists_;
    std::string name_;
    PlatformFile file_;
};

// Removes what wizards killed during a save or an undo left beside the
// target: files with those names whose process is gone, and only while the
// target is in place.
void RemoveLeftoversBeside(const TargetFile& target);

}  // namespace bootwell
