/*
 * Makes a fresh directory with mkdtemp, writes files into it, and removes the whole tree on
 * destruction.
 */
#include "fuzz/ScratchDirectory.h"

#include "fuzz/Require.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bootwell::fuzz {

ScratchDirectory::ScratchDirectory()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bootwell-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Require(mkdtemp(name.data()) != nullptr, "a scratch directory can be made");
    path_ = std::string(name.data()) + "/";
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::Write(std::string_view fileName, std::string_view content) const
{
    const std::string path = path_ + std::string(fileName);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing before the check lets a failed flush show up in good().
    file.close();
    Require(file.good(), "a scratch file can be written");
    return path;
}

}  // namespace bootwell::fuzz
