#pragma once

#include "store/files/FileProblem.h"
#include "store/files/PlatformFile.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// A folder held open while the store works in it, reached without following
// a symbolic link (on Windows a reparse point), and every entry named
// through it is one of its own: a link in its place is never followed, and
// whatever is renamed over its path meanwhile is not where its entries are
// made or removed. The run folders of bootwell-backup/, and the folder of
// each file a save replaces (TargetFile), are worked on so, since whoever
// may write the installation may plant links and folders there for a
// wizard running as root to follow.
class PlatformFolder {
public:
    // What a name in the folder is, not following a link.
    enum class Kind { Missing, Folder, File, Other };

    PlatformFolder() = default;
    PlatformFolder(PlatformFolder&& other) noexcept;
    PlatformFolder& operator=(PlatformFolder&& other) noexcept;
    ~PlatformFolder();

    PlatformFolder(const PlatformFolder&) = delete;
    PlatformFolder& operator=(const PlatformFolder&) = delete;

    // The installation's own folder, which may itself be reached through
    // links: it is where the wizard lives.
    static PlatformFolder Open(const std::string& path, FileProblem& problem);
    // Takes over a folder that is open already, under the path it was
    // reached by.
    static PlatformFolder Adopt(PlatformFile folder, std::string path);

    bool IsOpen() const;
    PlatformFile::Native Get() const { return native_; }
    // The path it was opened by, for the report.
    const std::string& Path() const { return path_; }
    // The path of one of its entries, for the report.
    std::string PathOf(std::string_view name) const;

    // A folder in this one; a link or anything that is no folder fails.
    PlatformFolder OpenFolder(std::string_view name, FileProblem& problem) const;
    // A new folder in this one that only this account may enter (on
    // Windows it takes its access list from this one); Exists when taken.
    FileProblem MakeFolder(std::string_view name) const;
    Kind KindOf(std::string_view name) const;
    // Every name in the folder; the problem when it cannot be listed.
    std::vector<std::string> Names(FileProblem& problem) const;

    // A regular file of the folder opened for reading, never through a link;
    // a file another process holds is waited for a little.
    PlatformFile OpenFile(std::string_view name, FileProblem& problem) const;
    // An existing regular file of the folder, opened with the rights that
    // replacing it takes, which proves them without changing it (a rename
    // would replace even a read-only file). Missing when there is none.
    PlatformFile OpenToReplace(std::string_view name, FileProblem& problem) const;
    // Who may read a new file: this account alone until it is given more,
    // or whoever the platform lets read a file made anew (the umask).
    enum class NewFile { Private, Shared };
    // A new file; Exists when the name is taken, by a link as much as by a file.
    PlatformFile MakeFile(std::string_view name, FileProblem& problem, NewFile access = NewFile::Private) const;
    // Removes the entry itself, a link as a link, read-only or not; a
    // folder only when it is empty. Missing when there is none.
    FileProblem Remove(std::string_view name) const;
    // Puts the file `from` of this folder in the place of `to`.
    FileProblem Rename(std::string_view from, std::string_view to) const;
    // A new name `name` in this folder for the file `existing` of `folder`
    // (a hard link); Exists when the name is taken. Where the two lie on
    // different file systems, or the file system takes no links, the
    // system's refusal says so (LinkRefused).
    FileProblem LinkFrom(const PlatformFolder& folder, std::string_view existing, std::string_view name) const;
    // Makes the folder's entries survive a crash, where the platform needs it.
    FileProblem Flush() const;
    // Whether this account may add entries to the folder and remove them.
    FileProblem ProveWritable() const;

private:
    PlatformFolder(PlatformFile::Native native, std::string path) : native_(native), path_(std::move(path)) {}
    void Discard() noexcept;

    PlatformFile::Native native_ = PlatformFile::Closed;
    std::string path_;
};

// Whether the system refused a link only because the file system cannot
// or may not make it there (another file system, no links at all), where a
// copy still can be made.
bool LinkRefused(const FileProblem& problem);

// A new file of the folder for what is to become `name`, under a name no
// other entry has: ".<name>.<number>.tmp", which is what is left of it
// where the writer is cut off, and what the leftover sweep knows.
PlatformFile MakeTemporaryFile(const PlatformFolder& folder, std::string_view name, std::string& temporary,
                               FileProblem& problem);
// Whether the entry is such a name for `name`.
bool IsTemporaryOf(std::string_view entry, std::string_view name);

// A whole text written as a file of the folder: under a temporary name
// first (MakeTemporaryFile), flushed, then renamed over `name`, so that the
// file is always either the old text or the new one. `prepare`, when
// given, is done to the new file, named `temporary` in the folder, before
// it takes the name.
using PrepareFile = std::function<FileProblem(const PlatformFile& file, const std::string& temporary)>;
FileProblem WriteFileIn(const PlatformFolder& folder, std::string_view name, std::string_view text,
                        const PrepareFile& prepare = {});
// The same of a text in pieces, written one after the other.
FileProblem WriteFileIn(const PlatformFolder& folder, std::string_view name,
                        const std::vector<std::string_view>& pieces, const PrepareFile& prepare = {});

// A whole file open for reading, which must hold no more than `limit`
// bytes; the problem when it cannot be read or is longer.
std::string ReadWholeFile(const PlatformFile& file, std::size_t limit, FileProblem& problem);

}  // namespace bootwell
