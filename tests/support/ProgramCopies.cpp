#include "tests/support/ProgramCopies.h"

#include <filesystem>

namespace bootwell::test {

namespace {

namespace fs = std::filesystem;

// UTF-8 as UTF-8 on every platform; a plain string would be read in
// Windows' code page.
fs::path Native(const std::string& utf8)
{
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

std::string BuiltProgram(const std::string& path)
{
    const bool unixPathUnderWine = fs::path::preferred_separator == '\\' && path.starts_with('/');
    return unixPathUnderWine ? "Z:" + path : path;
}

std::vector<std::string> CopyPrograms(const std::vector<std::string>& built, const std::string& folder)
{
    std::vector<std::string> copies;
    fs::create_directories(Native(folder));
    for (const std::string& program : built) {
        const fs::path from = Native(BuiltProgram(program));
        const fs::path to = Native(folder) / from.filename();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        copies.push_back(Utf8(to));
    }
    for (const auto& entry : fs::directory_iterator(Native(BuiltProgram(built.front())).parent_path())) {
        if (entry.path().extension() == ".dll") {
            fs::copy_file(entry.path(), Native(folder) / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
    }
    return copies;
}

}  // namespace bootwell::test
