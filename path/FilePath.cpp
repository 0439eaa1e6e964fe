/*
 * Splits and joins file paths by the platform's separators and, where PathsBeginWithDrives allows,
 * a leading drive. Separators are found by any character of PathSeparators, so on Windows slash
 * and backslash both cut, while an added separator is always the first of them. IsRoot keeps
 * WithoutTrailingSeparators from stripping the separator that FolderOf keeps for a root.
 */
#include "path/FilePath.h"

#include <algorithm>

namespace bootwell {

namespace {

std::size_t LastSeparator(const std::string& path) { return path.find_last_of(PathSeparators); }

bool EndsWithSeparator(std::string_view path)
{
    return !path.empty() && PathSeparators.find(path.back()) != std::string_view::npos;
}

// The root alone ("/"), or a drive's ("C:\\"): what FolderOf keeps its
// separator for, and so what WithoutTrailingSeparators leaves whole.
bool IsRoot(std::string_view path)
{
    // "C:\\" counts as a root only where drives exist. "C:" is two characters long and fits
    // neither length, and "//" is stripped to "/".
    const std::size_t rootLength = PathsBeginWithDrives && path.size() == 3 && path[1] == ':' ? 3 : 1;
    return path.size() == rootLength && EndsWithSeparator(path);
}

}  // namespace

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
    std::string path = WithTrailingSeparator(folder);
    path += name;
    return path;
}

std::string PathBeside(const std::string& path, std::string_view name)
{
    const std::size_t separator = LastSeparator(path);
    // Unlike FolderOf's ".", a path with no separator yields the bare name.
    std::string beside = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    beside += name;
    return beside;
}

std::string WithTrailingSeparator(std::string folder)
{
    if (!folder.empty() && !EndsWithSeparator(folder)) {
        folder += PathSeparators.front();
    }
    return folder;
}

std::string WithoutTrailingSeparators(std::string folder)
{
    // "a/b//" becomes "a/b", and "C:\\\\" becomes "C:\\"; "/" is left as it is.
    while (folder.size() > 1 && EndsWithSeparator(folder) && !IsRoot(folder)) {
        folder.pop_back();
    }
    return folder;
}

std::vector<std::string> NamesIn(std::string_view path)
{
    std::vector<std::string> names;
    while (!path.empty()) {
        // min turns npos into the path's end, so the last name is taken whole.
        const std::size_t end = std::min(path.find_first_of(PathSeparators), path.size());
        if (const std::string_view name = path.substr(0, end); !name.empty() && name != ".") {
            names.emplace_back(name);
        }
        // After the last name end + 1 passes the end, so the path is cleared and the loop stops.
        // For example, "a//./b/../c" gives a, b, .., c.
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return names;
}

}  // namespace bootwell
