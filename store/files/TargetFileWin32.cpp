#include "store/files/TargetFile.h"

#include "path/FilePath.h"
#include "store/files/win32/Accounts.h"
#include "store/files/win32/FileCalls.h"

namespace bootwell {

using namespace win32_files;

namespace {

// What is asked of a link and of the file it names: who owns them.
constexpr DWORD OwnerOnly = READ_CONTROL | FILE_READ_ATTRIBUTES;
constexpr DWORD AsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

FileProblem Dangling(const std::string& path, const Sid& linkOwner, const PlatformFile& link)
{
    Refusal refused;
    refused.Is = Refusal::Why::DanglingLink;
    refused.Path = path;
    refused.Owner = AccountName(linkOwner);
    std::string target;
    refused.Target = Files().ReparseTarget(Handle(link), target) ? target : std::string("?");
    // What the link names is missing, as the system would say.
    FileProblem problem(std::move(refused));
    problem.SystemCode = ERROR_FILE_NOT_FOUND;
    return problem;
}

}  // namespace

// The system follows a chain of links at once; the link in the file's own
// place, which whoever may write the installation can plant, is judged.
TargetFile TargetFile::Follow(PlatformFolder folder, std::string name, FileProblem& problem)
{
    const std::string whole = folder.PathOf(name);
    const DWORD attributes = Files().Attributes(whole.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        problem = {};
        return TargetFile(std::move(folder), std::move(name));
    }
    const PlatformFile link(NativeOf(Files().Open(whole.c_str(), OwnerOnly, ShareAll, OPEN_EXISTING, AsItself)));
    Sid linkOwner;
    if (!link.IsOpen()) {
        problem = LastFileProblem();
        return {};
    }
    if (const DWORD error = OwnerOf(Handle(link), linkOwner); error != ERROR_SUCCESS) {
        problem = FileProblemOf(static_cast<int>(error));
        return {};
    }
    const PlatformFile file(
        NativeOf(Files().Open(whole.c_str(), OwnerOnly, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS)));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        problem = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                      ? Dangling(whole, linkOwner, link)
                      : FileProblemOf(static_cast<int>(error));
        return {};
    }
    std::string reached;
    Sid fileOwner;
    if (!Files().FinalPath(Handle(file), reached)) {
        problem = LastFileProblem();
        return {};
    }
    if (const DWORD error = OwnerOf(Handle(file), fileOwner); error != ERROR_SUCCESS) {
        problem = FileProblemOf(static_cast<int>(error));
        return {};
    }
    const PSID owner = linkOwner.data();
    if (!IsAdministration(owner) && !SameAccount(ProcessUser(), owner) && !SameAccount(fileOwner, owner)) {
        Refusal refused;
        refused.Is = Refusal::Why::ForeignLink;
        refused.Path = whole;
        refused.Owner = AccountName(linkOwner);
        refused.Target = reached;
        refused.TargetOwner = AccountName(fileOwner);
        problem = FileProblem(std::move(refused));
        return {};
    }
    PlatformFolder reachedFolder = PlatformFolder::Open(FolderOf(reached), problem);
    if (problem) {
        return {};
    }
    return TargetFile(std::move(reachedFolder), NameOf(reached), true);
}

// The system follows links in a path's folders at once; the last name is
// judged as a save judges it.
TargetFile TargetFile::Walk(std::string_view path, FileProblem& problem) { return Resolve(path, problem); }

}  // namespace bootwell
