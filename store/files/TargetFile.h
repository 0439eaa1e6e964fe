#pragma once

#include "store/files/FileProblem.h"
#include "store/files/PlatformFolder.h"

#include <deque>
#include <string>
#include <string_view>

namespace bootwell {

// The file that a save of a path replaces, found once and held: the folder
// that holds it, open, and its name there. Every later step of the save
// (its temporary file, the check, the kept link, the rename) is made in
// that folder, so that no name on the way can be swapped meanwhile.
//
// A symbolic link in the file's place (on Windows a reparse point) is
// followed, and stays a link, but only where that changes nothing its owner
// could not change: the link is root's (on Windows an administrator's) or
// this account's, or its owner owns the file it names. Whoever may write
// the installation could otherwise point a link of theirs at a file that
// only root may write. A link to nothing is refused (DanglingLink), since
// no file is ever made through a link. On Linux each name on the way is
// taken on its own, without following a link, and every link met is judged.
class TargetFile {
public:
    TargetFile() = default;

    // The file `path` names; its folder's own path may pass through links.
    // A missing file that no link names is found, for a save to make.
    static TargetFile Resolve(std::string_view path, FileProblem& problem);
    // The same of a path named outside the installation (--output, the
    // trace, the password file): on Linux every name of it is taken on its
    // own, from the root, and every link on the way judged as the file's
    // own, so that no folder another account controls leads elsewhere; a
    // missing last name is found where no link stood in its place. On
    // Windows as Resolve.
    static TargetFile Walk(std::string_view path, FileProblem& problem);

    const PlatformFolder& Folder() const { return folder_; }
    const std::string& Name() const { return name_; }
    std::string Path() const { return folder_.PathOf(name_); }
    // Whether a link stood in the place of the path's last name, which was
    // followed to this file.
    bool NamedByLink() const { return namedByLink_; }

private:
    TargetFile(PlatformFolder folder, std::string name, bool namedByLink = false)
        : folder_(std::move(folder)), name_(std::move(name)), namedByLink_(namedByLink)
    {
    }
    // The platform's side: the entry `name` of the folder, its links
    // followed where they may be (TargetFileLinux.cpp, TargetFileWin32.cpp).
    static TargetFile Follow(PlatformFolder folder, std::string name, FileProblem& problem);
    // Linux: the names taken one by one from the folder; `walked` where the
    // folder is a handle that only names it.
    static TargetFile FollowNames(PlatformFolder folder, std::deque<std::string> names, bool walked,
                                  FileProblem& problem);

    PlatformFolder folder_;
    std::string name_;
    bool namedByLink_ = false;
};

}  // namespace bootwell
