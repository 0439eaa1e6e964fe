#include "store/files/PlatformFolder.h"

#include "store/files/PlatformFile.h"
#include "store/files/win32/FileCalls.h"

#include <utility>

namespace bootwell {

namespace {

using namespace win32_files;

// Held without FILE_SHARE_DELETE: while the store works in a folder, nobody
// can rename it away and put another, or a link, in its place.
constexpr DWORD FolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A reparse point (a symbolic link, a junction) is opened as itself.
constexpr DWORD AsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
// What a link in place of a folder or file is refused with.
constexpr DWORD LinkInPlace = ERROR_CANT_RESOLVE_FILENAME;
// The rights a folder must grant for its entries to be added and removed.
constexpr DWORD FolderRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;
// The rights a file must grant for a save to replace it (or, for DELETE,
// its folder FILE_DELETE_CHILD).
constexpr DWORD FileRights = FILE_GENERIC_WRITE | DELETE;
// What proving rights opens a file or folder with: enough to read its
// security and who it is, and nothing a watcher would see as a write.
constexpr DWORD ToJudge = READ_CONTROL | FILE_READ_ATTRIBUTES;

HANDLE Handle(PlatformFile::Native native) { return reinterpret_cast<HANDLE>(native); }

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// What the open handle is, as it was opened: never through a link.
bool AttributesOf(HANDLE handle, DWORD& attributes)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!Files().Information(handle, information)) {
        return false;
    }
    attributes = information.dwFileAttributes;
    return true;
}

// Why an open asking for the rights would be refused ("access denied");
// none where it would not be.
FileProblem RefusalOf(HANDLE object, DWORD rights)
{
    return Files().Access(object, rights) ? FileProblem{} : LastFileProblem();
}

}  // namespace

void PlatformFolder::Discard() noexcept
{
    if (IsOpen()) {
        Files().Close(Handle(std::exchange(native_, PlatformFile::Closed)));
    }
}

PlatformFolder PlatformFolder::Open(const std::string& path, FileProblem& problem)
{
    const HANDLE handle =
        Files().Open(path.c_str(), GENERIC_READ, FolderShare, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    problem = handle != INVALID_HANDLE_VALUE ? FileProblem{} : LastFileProblem();
    return handle != INVALID_HANDLE_VALUE ? PlatformFolder(NativeOf(handle), path) : PlatformFolder();
}

PlatformFolder PlatformFolder::OpenFolder(std::string_view name, FileProblem& problem) const
{
    const std::string path = PathOf(name);
    const HANDLE handle = Files().Open(path.c_str(), GENERIC_READ, FolderShare, OPEN_EXISTING, AsItself);
    if (handle == INVALID_HANDLE_VALUE) {
        problem = LastFileProblem();
        return {};
    }
    PlatformFolder folder(NativeOf(handle), path);
    DWORD attributes = 0;
    if (!AttributesOf(handle, attributes)) {
        problem = LastFileProblem();
        return {};
    }
    if (IsLink(attributes) || !IsFolder(attributes)) {
        problem = FileProblemOf(static_cast<int>(IsLink(attributes) ? LinkInPlace : ERROR_DIRECTORY));
        return {};
    }
    problem = {};
    return folder;
}

FileProblem PlatformFolder::MakeFolder(std::string_view name) const
{
    return Files().MakeFolder(PathOf(name).c_str()) ? FileProblem{} : LastFileProblem();
}

PlatformFolder::Kind PlatformFolder::KindOf(std::string_view name) const
{
    const DWORD attributes = Files().Attributes(PathOf(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Kind::Missing : Kind::Other;
    }
    if (IsLink(attributes)) {
        return Kind::Other;
    }
    return IsFolder(attributes) ? Kind::Folder : Kind::File;
}

std::vector<std::string> PlatformFolder::Names(FileProblem& problem) const
{
    std::vector<std::string> names;
    problem = Files().ListFolder(path_.c_str(), names) ? FileProblem{} : LastFileProblem();
    return names;
}

PlatformFile PlatformFolder::OpenFile(std::string_view name, FileProblem& problem) const
{
    PlatformFile file = OpenRetrying(PathOf(name), GENERIC_READ, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN);
    DWORD attributes = 0;
    if (!file.IsOpen() || !AttributesOf(Handle(file.Get()), attributes)) {
        problem = LastFileProblem();
        return {};
    }
    if (IsLink(attributes) || IsFolder(attributes) || GetFileType(Handle(file.Get())) != FILE_TYPE_DISK) {
        problem = {FileError::NotRegular};
        return {};
    }
    problem = {};
    return file;
}

PlatformFile PlatformFolder::OpenToReplace(std::string_view name, FileProblem& problem) const
{
    // A read-only file is left alone, as the server's administrator meant.
    const std::string path = PathOf(name);
    const DWORD attributes = Files().Attributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        problem = LastFileProblem();
        return {};
    }
    if (IsFolder(attributes) || IsLink(attributes)) {
        problem = {FileError::NotRegular};
        return {};
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        problem = {FileError::ReadOnlyAttribute, ERROR_ACCESS_DENIED, path};
        return {};
    }
    // The file's security may still forbid writing or replacing it. It is
    // asked without an open for writing, as on Linux: a program that
    // watches the file sees nothing, and a dry run opens nothing to write.
    // (A file another program holds without sharing its deletion is then
    // met only by the save itself, which waits for it.)
    PlatformFile file = OpenRetrying(path, GENERIC_READ | READ_CONTROL, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file.IsOpen()) {
        problem = LastFileProblem();
        return {};
    }
    if (GetFileType(Handle(file.Get())) != FILE_TYPE_DISK) {
        problem = {FileError::NotRegular};
        return {};
    }
    problem = RefusalOf(Handle(file.Get()), FileRights);
    // A folder that lets its entries be removed lets this one go, as an
    // open for DELETE would.
    if (problem.SystemCode == ERROR_ACCESS_DENIED && !RefusalOf(Handle(file.Get()), FILE_GENERIC_WRITE) &&
        !RefusalOf(Handle(native_), FILE_DELETE_CHILD)) {
        problem = {};
    }
    return problem ? PlatformFile() : std::move(file);
}

// A new file takes its folder's access list whichever way: there is no
// more private form of it to make.
PlatformFile PlatformFolder::MakeFile(std::string_view name, FileProblem& problem, NewFile /*access*/) const
{
    PlatformFile file(
        NativeOf(Files().Open(PathOf(name).c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL)));
    problem = file.IsOpen() ? FileProblem{} : LastFileProblem();
    return file;
}

FileProblem PlatformFolder::Remove(std::string_view name) const
{
    const std::string path = PathOf(name);
    const DWORD attributes = Files().Attributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return LastFileProblem();
    }
    // A junction goes as a folder does, and only the junction goes.
    if (IsFolder(attributes)) {
        return Files().RemoveFolder(path.c_str()) ? FileProblem{} : LastFileProblem();
    }
    // A kept file takes the original's read-only attribute along.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        !Files().SetAttributes(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        return LastFileProblem();
    }
    return Files().Remove(path.c_str()) ? FileProblem{} : LastFileProblem();
}

FileProblem PlatformFolder::Rename(std::string_view from, std::string_view to) const
{
    return Files().Move(PathOf(from).c_str(), PathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? FileProblem{}
               : LastFileProblem();
}

FileProblem PlatformFolder::LinkFrom(const PlatformFolder& folder, std::string_view existing,
                                     std::string_view name) const
{
    return Files().Link(PathOf(name).c_str(), folder.PathOf(existing).c_str()) ? FileProblem{} : LastFileProblem();
}

bool LinkRefused(const FileProblem& problem)
{
    switch (static_cast<DWORD>(problem.SystemCode)) {
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_INVALID_FUNCTION:  // a file system without links (FAT)
    case ERROR_NOT_SUPPORTED:
    case ERROR_TOO_MANY_LINKS:
    case ERROR_ACCESS_DENIED:  // a link takes the right to write the file's attributes
        return true;
    default:
        return false;
    }
}

// MOVEFILE_WRITE_THROUGH leaves nothing for a folder to flush.
FileProblem PlatformFolder::Flush() const { return {}; }

// The folder's security held against this account's token proves the
// rights as the system would judge an open for them, without one. (A
// folder's read-only attribute forbids nothing on Windows.)
FileProblem PlatformFolder::ProveWritable() const
{
    const PlatformFile folder(NativeOf(Files().Open(path_.c_str(), ToJudge, ShareAll, OPEN_EXISTING, AsItself)));
    return folder.IsOpen() ? RefusalOf(Handle(folder.Get()), FolderRights) : LastFileProblem();
}

}  // namespace bootwell
