#include "store/files/TargetFile.h"

#include "path/FilePath.h"
#include "store/files/linux/Accounts.h"
#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace bootwell {

using namespace linux_files;

namespace {

// As many links as the kernel follows before it gives up.
constexpr std::size_t MaxLinks = 40;
constexpr std::size_t LinkTextRoom = 255;
constexpr uid_t Root = 0;

// A link met on the way: who made it, where, and what it says.
struct LinkMet {
    uid_t Owner;
    std::string Path;
    std::string Text;
};

// What the link the handle is names: readlinkat with no name reads the
// handle's own link. Its size is only a guess (a link of /proc says 0), and
// a text that fills the room may have been cut.
bool ReadLinkText(const PlatformFile& link, std::size_t size, std::string& text)
{
    text.assign(std::max(size, LinkTextRoom) + 1, '\0');
    ssize_t length = 0;
    while ((length = Files().ReadLinkAt(Fd(link), "", text.data(), text.size())) >= 0 &&
           static_cast<std::size_t>(length) == text.size()) {
        text.resize(text.size() * 2);
    }
    if (length < 0) {
        return false;
    }
    text.resize(static_cast<std::size_t>(length));
    return true;
}

// The file the last link names, as its text names it.
std::string TargetOf(const LinkMet& link)
{
    return link.Text.starts_with('/') ? link.Text : PathIn(FolderOf(link.Path), link.Text);
}

FileProblem Dangling(const std::vector<LinkMet>& links)
{
    Refusal refused;
    refused.Is = Refusal::Why::DanglingLink;
    refused.Path = links.front().Path;
    refused.Owner = AccountName(links.front().Owner);
    refused.Target = TargetOf(links.back());
    // What the link names is missing, as the system would say.
    FileProblem problem(std::move(refused));
    problem.SystemCode = ENOENT;
    return problem;
}

// A link changes nothing its owner could not change where root or this
// account made it (this account's own rights are what the kernel checks),
// or where its owner owns the file it names.
FileProblem JudgeLinks(const std::vector<LinkMet>& links, const struct stat& file, const std::string& path)
{
    const uid_t self = Files().EffectiveUser();
    for (const LinkMet& link : links) {
        if (link.Owner == Root || link.Owner == self || link.Owner == file.st_uid) {
            continue;
        }
        Refusal refused;
        refused.Is = Refusal::Why::ForeignLink;
        refused.Path = link.Path;
        refused.Owner = AccountName(link.Owner);
        refused.Target = path;
        refused.TargetOwner = AccountName(file.st_uid);
        return FileProblem(std::move(refused));
    }
    return {};
}

// The folder a link led to was taken as a handle that only names it; the
// save also lists, flushes and locks it. Where this account may only pass
// through it, it stays that handle, and those steps are left out.
PlatformFolder Readable(PlatformFolder folder)
{
    PlatformFile readable(Files().OpenAt(static_cast<int>(folder.Get()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable.IsOpen() ? PlatformFolder::Adopt(std::move(readable), folder.Path()) : std::move(folder);
}

// A path taken name by name: the folder it has come to, the names still to
// take, and the links met on the way.
struct NameWalk {
    PlatformFolder Folder;
    std::deque<std::string> Names;
    std::vector<LinkMet> Links;

    // Goes on along what the link says, in place of the link: from the
    // root where the text begins there, else from the link's own folder.
    FileProblem Enter(const PlatformFile& link, const struct stat& status, const std::string& name)
    {
        std::string text;
        if (Links.size() == MaxLinks) {
            return FileProblemOf(ELOOP);
        }
        // Judged before it is followed: where it leads may not be open to
        // whoever follows it.
        if (status.st_nlink > 1) {
            Refusal refused;
            refused.Is = Refusal::Why::SharedLink;
            refused.Path = Folder.PathOf(name);
            return FileProblem(std::move(refused));
        }
        if (!ReadLinkText(link, static_cast<std::size_t>(status.st_size), text)) {
            return LastFileProblem();
        }
        const std::vector<std::string> through = NamesIn(text);
        if (through.empty()) {
            return text.empty() ? FileProblemOf(ENOENT) : FileProblem{FileError::NotRegular};
        }
        const bool fromRoot = text.starts_with('/');
        Links.push_back({status.st_uid, Folder.PathOf(name), std::move(text)});
        Names.insert(Names.begin(), through.begin(), through.end());
        if (fromRoot) {
            PlatformFile root(Files().OpenStep(AT_FDCWD, "/"));
            if (!root.IsOpen()) {
                return LastFileProblem();
            }
            Folder = PlatformFolder::Adopt(std::move(root), "/");
        }
        return {};
    }
};

}  // namespace

TargetFile TargetFile::Follow(PlatformFolder folder, std::string first, FileProblem& problem)
{
    return FollowNames(std::move(folder), {std::move(first)}, false, problem);
}

// Taken name by name from the root (or the working folder), every link on
// the way judged: a name another account controls leads nowhere else.
TargetFile TargetFile::Walk(std::string_view path, FileProblem& problem)
{
    const std::string whole(path);
    const bool fromRoot = whole.starts_with('/');
    PlatformFile start(Files().OpenStep(AT_FDCWD, fromRoot ? "/" : "."));
    if (!start.IsOpen()) {
        problem = LastFileProblem();
        return {};
    }
    std::vector<std::string> names = NamesIn(whole);
    if (names.empty() || whole.ends_with('/')) {
        problem = FileProblemOf(EISDIR);
        return {};
    }
    return FollowNames(PlatformFolder::Adopt(std::move(start), fromRoot ? "/" : "."), {names.begin(), names.end()},
                       true, problem);
}

TargetFile TargetFile::FollowNames(PlatformFolder folder, std::deque<std::string> names, bool walked,
                                   FileProblem& problem)
{
    NameWalk walk{std::move(folder), std::move(names), {}};
    // Whether a link stood in the last name's place: then a missing file
    // is one the link names, and no file is made through a link.
    bool lastFromLink = false;
    for (;;) {
        const std::string name = std::move(walk.Names.front());
        walk.Names.pop_front();
        PlatformFile entry(Files().OpenStep(static_cast<int>(walk.Folder.Get()), name.c_str()));
        struct stat status {};
        if (!entry.IsOpen() || Files().Fstat(Fd(entry), status) != 0) {
            const bool missing = errno == ENOENT;
            if (missing && walk.Names.empty() && !lastFromLink) {
                // For a save to make, in a folder whose links are judged
                // by who owns the folder they lead to.
                struct stat folderStatus {};
                if (!walk.Links.empty() && (Files().Fstat(static_cast<int>(walk.Folder.Get()), folderStatus) != 0 ||
                                            (problem = JudgeLinks(walk.Links, folderStatus, walk.Folder.Path())))) {
                    problem = problem ? problem : LastFileProblem();
                    return {};
                }
                problem = {};
                const bool reopened = walked || !walk.Links.empty();
                return TargetFile(reopened ? Readable(std::move(walk.Folder)) : std::move(walk.Folder), name);
            }
            problem = missing && !walk.Links.empty() ? Dangling(walk.Links) : LastFileProblem();
            return {};
        }
        if (S_ISLNK(status.st_mode)) {
            lastFromLink = walk.Names.empty() || lastFromLink;
            if ((problem = walk.Enter(entry, status, name))) {
                return {};
            }
        } else if (walk.Names.empty()) {
            if ((problem = JudgeLinks(walk.Links, status, walk.Folder.PathOf(name)))) {
                return {};
            }
            const bool reopened = walked || !walk.Links.empty();
            return TargetFile(reopened ? Readable(std::move(walk.Folder)) : std::move(walk.Folder), name, lastFromLink);
        } else if (S_ISDIR(status.st_mode)) {
            walk.Folder = PlatformFolder::Adopt(std::move(entry), walk.Folder.PathOf(name));
        } else {
            problem = FileProblemOf(ENOTDIR);
            return {};
        }
    }
}

}  // namespace bootwell
