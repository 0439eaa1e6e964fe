#include "store/files/RootOnlyPath.h"

#include "path/FilePath.h"
#include "store/files/linux/Accounts.h"
#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <deque>

namespace bootwell {

using namespace linux_files;

namespace {

constexpr uid_t Root = 0;
constexpr std::size_t MaxLinks = 40;
constexpr std::size_t LinkTextRoom = 4096;
constexpr mode_t OthersMayWrite = S_IWGRP | S_IWOTH;

FileProblem NotRootOnly(const std::string& path, const struct stat& status)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    Refusal refused;
    refused.Is = Refusal::Why::NotRootOnly;
    refused.Path = path;
    refused.Owner = AccountName(status.st_uid);
    refused.Rights = mode;
    return FileProblem(std::move(refused));
}

PlatformFile OpenRoot() { return PlatformFile(Files().OpenStep(AT_FDCWD, "/")); }

}  // namespace

FileProblem ProveOnlyRootCanReplace(const std::string& path)
{
    if (!path.starts_with('/')) {
        return FileProblemOf(ENOENT);
    }
    PlatformFile folder = OpenRoot();
    struct stat folderStatus {};
    if (!folder.IsOpen() || Files().Fstat(Fd(folder), folderStatus) != 0) {
        return LastFileProblem();
    }
    std::string folderPath = "/";
    if (folderStatus.st_uid != Root || (folderStatus.st_mode & OthersMayWrite) != 0) {
        return NotRootOnly(folderPath, folderStatus);
    }
    // The root folder's own status was all that was needed of it.
    const std::vector<std::string> walked = NamesIn(path);
    std::deque<std::string> names(walked.begin(), walked.end());
    std::size_t links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        PlatformFile entry(Files().OpenStep(Fd(folder), name.c_str()));
        struct stat status {};
        if (!entry.IsOpen() || Files().Fstat(Fd(entry), status) != 0) {
            return LastFileProblem();
        }
        const std::string entryPath =
            name == ".." ? FolderOf(WithoutTrailingSeparators(folderPath)) : PathIn(folderPath, name);
        // A link's own mode says nothing. Others may write a sticky folder
        // (/tmp), but not rename or remove what root put there, and every
        // entry taken from it must be root's.
        const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
        const bool othersWrite = !S_ISLNK(status.st_mode) && (status.st_mode & OthersMayWrite) != 0;
        if (status.st_uid != Root || (othersWrite && !sticky)) {
            return NotRootOnly(entryPath, status);
        }
        if (S_ISLNK(status.st_mode)) {
            std::string text(LinkTextRoom, '\0');
            const ssize_t length = Files().ReadLinkAt(Fd(entry), "", text.data(), text.size());
            if (length < 0 || ++links > MaxLinks) {
                return length < 0 ? LastFileProblem() : FileProblemOf(ELOOP);
            }
            text.resize(static_cast<std::size_t>(length));
            const std::vector<std::string> through = NamesIn(text);
            names.insert(names.begin(), through.begin(), through.end());
            if (text.starts_with('/')) {
                folder = OpenRoot();
                folderPath = "/";
            }
            continue;
        }
        if (!names.empty()) {
            if (!S_ISDIR(status.st_mode)) {
                return FileProblemOf(ENOTDIR);
            }
            folder = std::move(entry);
            folderPath = entryPath;
        }
    }
    return {};
}

bool OwnedByRoot(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && status.st_uid == Root;
}

}  // namespace bootwell
