#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// How the platform spells a file's path, for every layer that joins or
// takes one apart: the separators it takes (the first is the one it
// writes; FilePathLinux.cpp, FilePathWin32.cpp), and whether a path may
// begin with a drive ("C:").
extern const std::string_view PathSeparators;
extern const bool PathsBeginWithDrives;

// The folder that holds the path; "." where there is none. The root's and
// a drive's own folder keep their separator.
std::string FolderOf(const std::string& path);
// What follows the path's last separator.
std::string NameOf(const std::string& path);
// `name` inside `folder`, with the platform's separator between them.
std::string PathIn(const std::string& folder, std::string_view name);
// `name` in the folder that holds `path`.
std::string PathBeside(const std::string& path, std::string_view name);
// The names a path (or a link's text) goes through, in order, as a walk
// takes them one by one: empty names and "." left out, ".." kept.
std::vector<std::string> NamesIn(std::string_view path);
// The folder ending in the platform's separator, as the installation
// folder is kept.
std::string WithTrailingSeparator(std::string folder);
// The folder as a report names it: without separators at its end, but for
// the root's own and a drive's ("C:\\", which "C:" is not: that is the
// current folder on the drive), as FolderOf gives them.
std::string WithoutTrailingSeparators(std::string folder);

}  // namespace bootwell
