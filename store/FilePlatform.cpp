#include "store/FilePlatform.h"

#include <filesystem>

// What is the same on every platform: the standard library lists a folder,
// and a path is taken apart at the platform's separators.

namespace bootwell {

namespace {

std::size_t LastSeparator(const std::string& path) { return path.find_last_of(PathSeparators); }

}  // namespace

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

std::string FolderOf(const std::string& path)
{
    const std::size_t separator = LastSeparator(path);
    if (separator == std::string::npos) {
        return ".";
    }
    // "C:" alone is a folder of its own, the current one on that drive.
    const bool root = separator == 0 || (PathsBeginWithDrives && separator == 2 && path[1] == ':');
    return path.substr(0, root ? separator + 1 : separator);
}

std::string NameOf(const std::string& path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string PathIn(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!folder.empty() && PathSeparators.find(folder.back()) == std::string_view::npos) {
        path += PathSeparators.front();
    }
    path += name;
    return path;
}

std::string PathBeside(const std::string& path, std::string_view name)
{
    const std::size_t separator = LastSeparator(path);
    std::string beside = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    beside += name;
    return beside;
}

}  // namespace bootwell
