#include "app/host/OutputFile.h"

#include "path/FilePath.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"

namespace bootwell {

OutputWrite OutputFile::Write(const std::string& path, std::string_view text)
{
    const std::string name = NameOf(path);
    if (name.empty()) {
        return {OutputProblem::NotRegular, {}};
    }
    FileProblem problem;
    const PlatformFolder folder = PlatformFolder::Open(FolderOf(path), problem);
    if (problem.Error == FileError::Missing) {
        return {OutputProblem::NoFolder, {}};
    }
    if (problem) {
        return {OutputProblem::Failed, problem};
    }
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
