#include "store/ConfigFile.h"

#include "store/TextFile.h"

namespace bootwell {

namespace {

constexpr std::string_view RootName = "database";

}  // namespace

ConfigFile::ConfigFile(std::string_view installDir, std::string_view fileName)
    : path_(std::string(installDir) + std::string(fileName))
{
    Load();
}

void ConfigFile::Load() { document_.Parse(ReadTextFile(path_)); }

bool ConfigFile::OpenContainer(std::string_view name)
{
    document_.ResetPosition();
    if (!document_.FindNext(RootName) || !document_.EnterChild()) {
        return false;
    }
    return document_.ElementName() == name || document_.FindNext(name);
}

void ConfigFile::AppendRecord(std::string_view recordName)
{
    // Without an open container the child search would start again at the
    // root, whatever its name, and the record would land there.
    if (document_.Current() == 0) {
        return;
    }
    while (document_.FindChild(recordName)) {
    }
    document_.AddChild(recordName);
    document_.EnterChild();
}

bool ConfigFile::Save()
{
    const std::string text = document_.Text();
    return !text.empty() && WriteTextFile(path_, text);
}

}  // namespace bootwell
