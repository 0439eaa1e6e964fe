#include "tests/support/TempInstall.h"

#include "store/PrimaryDomain.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bootwell::test {

namespace fs = std::filesystem;

TempInstall::TempInstall()
{
    std::string pattern = (fs::temp_directory_path() / "bootwell-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    dir_ = pattern + "/";
}

TempInstall::~TempInstall()
{
    std::error_code ignored;
    // Read-only files and folders made by a test must not keep it from going.
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir_, ignored);
}

std::string TempInstall::PathOf(std::string_view relative) const { return dir_ + std::string(relative); }

void TempInstall::WriteFile(std::string_view relative, std::string_view text) const
{
    const fs::path path = PathOf(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string TempInstall::ReadFile(std::string_view relative) const
{
    std::ifstream in(PathOf(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempInstall::Exists(std::string_view relative) const
{
    std::error_code ignored;
    return fs::exists(PathOf(relative), ignored);
}

void TempInstall::MakeReadOnly(std::string_view relative) const
{
    chmod(PathOf(relative).c_str(), 0444);
}

ScopedPrimaryDomain::ScopedPrimaryDomain(std::string_view name) { PrimaryDomain::Set(name); }

ScopedPrimaryDomain::~ScopedPrimaryDomain() { PrimaryDomain::Clear(); }

}  // namespace bootwell::test
