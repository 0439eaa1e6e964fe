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
constexpr uid_t Root = 0;

// A link met on the way: who made it, where, and what it says.
struct LinkMet {
    uid_t Owner;
    std::string Path;
    std::string Text;
};

// The names a link's text goes through, in order.
std::vector<std::string> NamesOf(std::string_view text)
{
    std::vector<std::string> names;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('/'), text.size());
        if (const std::string_view name = text.substr(0, end); !name.empty() && name != ".") {
            names.emplace_back(name);
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return names;
}

bool ReadLinkText(const PlatformFile& link, std::size_t size, std::string& text)
{
    text.assign(std::max<std::size_t>(size, 255) + 1, '\0');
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

}  // namespace

TargetFile TargetFile::Follow(PlatformFolder folder, std::string first, FileProblem& problem)
{
    std::deque<std::string> names{std::move(first)};
    std::vector<LinkMet> links;
    for (;;) {
        const std::string name = std::move(names.front());
        names.pop_front();
        const bool last = names.empty();
        PlatformFile entry(Files().OpenStep(static_cast<int>(folder.Get()), name.c_str()));
        struct stat status {};
        if (!entry.IsOpen() || Files().Fstat(Fd(entry), status) != 0) {
            const bool missing = errno == ENOENT;
            if (missing && links.empty()) {
                problem = {};
                return TargetFile(std::move(folder), name);
            }
            problem = missing ? Dangling(links) : LastFileProblem();
            return {};
        }
        if (S_ISLNK(status.st_mode)) {
            std::string text;
            if (links.size() == MaxLinks) {
                problem = FileProblemOf(ELOOP);
                return {};
            }
            if (!ReadLinkText(entry, static_cast<std::size_t>(status.st_size), text)) {
                problem = LastFileProblem();
                return {};
            }
            const std::vector<std::string> through = NamesOf(text);
            if (through.empty()) {
                problem = text.empty() ? FileProblemOf(ENOENT) : FileProblem{FileError::NotRegular};
                return {};
            }
            links.push_back({status.st_uid, folder.PathOf(name), std::move(text)});
            names.insert(names.begin(), through.begin(), through.end());
            if (links.back().Text.starts_with('/')) {
                PlatformFile root(Files().OpenStep(AT_FDCWD, "/"));
                if (!root.IsOpen()) {
                    problem = LastFileProblem();
                    return {};
                }
                folder = PlatformFolder::Adopt(std::move(root), "/");
            }
            continue;
        }
        if (last) {
            if ((problem = JudgeLinks(links, status, folder.PathOf(name)))) {
                return {};
            }
            return TargetFile(links.empty() ? std::move(folder) : Readable(std::move(folder)), name);
        }
        if (!S_ISDIR(status.st_mode)) {
            problem = FileProblemOf(ENOTDIR);
            return {};
        }
        folder = PlatformFolder::Adopt(std::move(entry), folder.PathOf(name));
    }
}

}  // namespace bootwell
