#include "app/host/OutputFile.h"

#include "path/FilePath.h"
#include "store/files/OwnerIdentity.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TargetFile.h"

namespace bootwell {

OutputWrite OutputFile::Write(const std::string& path, std::string_view text)
{
    // The check's own file, which root writes as itself wherever it acts
    // in the installation as the installation's owner.
    OutputWrite written;
    OwnerIdentity::AsItself([&] {
        written = WriteAsItself(path, text);
        return FileProblem{};
    });
    return written;
}

OutputWrite OutputFile::WriteAsItself(const std::string& path, std::string_view text)
{
    const std::string name = NameOf(path);
    if (name.empty()) {
        return {OutputProblem::NotRegular, {}};
    }
    FileProblem problem;
    const TargetFile target = TargetFile::Walk(path, problem);
    if (problem.Error == FileError::Missing) {
        return {OutputProblem::NoFolder, {}};
    }
    if (problem.Error == FileError::DanglingLink || problem.Error == FileError::ForeignLink || target.NamedByLink()) {
        return {OutputProblem::Link, {}};
    }
    if (problem) {
        return {OutputProblem::Failed, problem};
    }
    const PlatformFolder& folder = target.Folder();
    if (IsLink(folder, name)) {
        return {OutputProblem::Link, {}};
    }
    const PlatformFolder::Kind kind = folder.KindOf(name);
    if (kind != PlatformFolder::Kind::Missing && kind != PlatformFolder::Kind::File) {
        return {OutputProblem::NotRegular, {}};
    }
    problem = WriteFileIn(folder, name, text,
                          [](const PlatformFile& file, const std::string&) { return OpenToReaders(file); });
    return problem ? OutputWrite{OutputProblem::Failed, problem} : OutputWrite{};
}

}  // namespace bootwell
