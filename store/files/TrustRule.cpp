#include "store/files/TrustRule.h"

#include <utility>

// What is the same on every platform: a refusal as the problem it gives,
// and the folders the rule makes.

namespace bootwell {

namespace {

FileError ErrorOf(Refusal::Why why)
{
    switch (why) {
    case Refusal::Why::DanglingLink:
        return FileError::DanglingLink;
    case Refusal::Why::ForeignLink:
    case Refusal::Why::SharedLink:
        return FileError::ForeignLink;
    case Refusal::Why::OpenToOthers:
    case Refusal::Why::OtherLinks:
    case Refusal::Why::NotRootOnly:
    case Refusal::Why::RestoreTarget:
        break;
    }
    return FileError::Untrusted;
}

}  // namespace

FileProblem::FileProblem(Refusal refused)
    : Error(ErrorOf(refused.Is)), Refused(std::make_shared<const Refusal>(std::move(refused)))
{
}

FileProblem TrustRule::Judge(const PlatformFolder& folder) const
{
    return JudgeOwnerAndWriters(folder.Get(), folder.Path());
}

FileProblem TrustRule::Judge(const PlatformFile& file, const std::string& path) const
{
    return JudgeOwnerAndWriters(file.Get(), path);
}

PlatformFolder TrustRule::MakeFolder(const PlatformFolder& parent, std::string_view name, FileProblem& problem) const
{
    if ((problem = MakePrivateFolder(parent, name))) {
        return {};
    }
    PlatformFolder made = parent.OpenFolder(name, problem);
    if (!problem && !(problem = HandOver(made.Get()))) {
        return made;
    }
    made = PlatformFolder();
    parent.Remove(name);
    return {};
}

FileProblem TrustRule::HandOver(const PlatformFile& file) const { return HandOver(file.Get()); }

}  // namespace bootwell
