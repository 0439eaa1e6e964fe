#include "store/files/FileSteps.h"

#include <filesystem>

// What is the same on every platform: the standard library lists a folder.

namespace bootwell {

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    return names;
}

}  // namespace bootwell
