/*
 * Makes a uniquely named installation folder under the system temp directory and removes it with
 * all its contents on destruction. PathOf joins relative names onto Dir, and the file helpers read
 * and write through it. RenameOver replaces one file with another, falling back to removing the
 * target first.
 */
#include "tests/support/TempInstall.h"

#include "store/PrimaryDomain.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace bootwell::test {

namespace fs = std::filesystem;

namespace {
// Limits how many random names are tried before construction gives up with an exception.
constexpr int NameAttempts = 100;
}  // namespace

TempInstall::TempInstall()
{
    std::random_device entropy;
    // create_directory returns false when the name already exists, so a clash simply moves on to
    // the next random name.
    for (int attempt = 0; attempt < NameAttempts && dir_.empty(); ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("bootwell-test-" + std::to_string(entropy()));
        if (fs::create_directory(candidate)) {
            // The trailing separator lets PathOf join by plain concatenation.
            dir_ = candidate.string() + static_cast<char>(fs::path::preferred_separator);
        }
    }
    if (dir_.empty()) {
        throw std::runtime_error("cannot create a temporary directory");
    }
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

// Relative names must not start with a separator, or the path would hold two in a row.
std::string TempInstall::PathOf(std::string_view relative) const { return dir_ + std::string(relative); }

void TempInstall::WriteFile(std::string_view relative, std::string_view text) const
{
    const fs::path path = PathOf(relative);
    fs::create_directories(path.parent_path());
    // Binary mode keeps CR LF line endings exactly as given, and trunc replaces any earlier
    // contents.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string TempInstall::ReadFile(std::string_view relative) const
{
    std::ifstream in(PathOf(relative), std::ios::binary);
    // A missing file leaves the stream failed, so nothing is read and the result is "".
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempInstall::Exists(std::string_view relative) const
{
    std::error_code ignored;
    return fs::exists(PathOf(relative), ignored);
}

void TempInstall::MakeReadOnly(std::string_view relative) const
{
    // On Windows this sets the read-only attribute.
    fs::permissions(PathOf(relative), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

void RenameOver(const std::string& from, const std::string& to)
{
    std::error_code refused;
    // When the first rename fails, the target is removed and the rename tried again. The second
    // rename and the remove report failure by throwing.
    fs::rename(from, to, refused);
    if (refused) {
        fs::remove(to);
        fs::rename(from, to);
    }
}

ScopedPrimaryDomain::ScopedPrimaryDomain(std::string_view name) { PrimaryDomain::Set(name); }

ScopedPrimaryDomain::~ScopedPrimaryDomain() { PrimaryDomain::Clear(); }

}  // namespace bootwell::test
