#pragma once

#include "store/files/FileProblem.h"
#include "tests/support/FailingFileSystem.h"

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace bootwell::test {

// One step at which saving a file can go wrong.
struct SaveFault {
    std::string_view Step;
    // Makes that step fail for every save of the file at `target` while the
    // returned file system lives; other files are saved as usual.
    std::unique_ptr<FailingFileSystem> (*Arm)(const std::string& target);
    // What the failed save says of it.
    FileError Reason;
};

// Every step of a save, from proving the file writable to the rename that
// replaces it, and a file that another process keeps holding.
std::span<const SaveFault> SaveFaults();

// The start of the hidden temporary names a save of the target uses beside it.
std::string TemporaryPrefixOf(std::string_view target);

// The names in a folder, hidden ones included.
std::set<std::string> FilesIn(std::string_view folder);

// Runs `save` over a fresh installation holding only `file` with the
// original text, once for every step of a save made to fail. Each time it
// must report failure, and the file must keep its bytes with no temporary
// file left beside it; once the step works again, the same save succeeds.
void ExpectEveryFailedSaveKeepsTheFile(std::string_view file, std::string_view original,
                                       const std::function<bool(const std::string& installDir)>& save);

}  // namespace bootwell::test
