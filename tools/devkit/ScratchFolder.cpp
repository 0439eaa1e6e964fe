#include "tools/devkit/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace bootwell {

namespace fs = std::filesystem;

namespace {

constexpr int NameAttempts = 100;

}  // namespace

ScratchFolder::ScratchFolder()
{
    std::random_device entropy;
    for (int attempt = 0; attempt < NameAttempts && dir_.empty(); ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("bootwell-" + std::to_string(entropy()));
        if (fs::create_directory(candidate)) {
            dir_ = candidate.string() + static_cast<char>(fs::path::preferred_separator);
        }
    }
    if (dir_.empty()) {
        throw std::runtime_error("cannot create a scratch folder");
    }
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Read-only files and folders made in it must not keep it from going.
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir_, ignored);
}

std::string ScratchFolder::PathOf(std::string_view relative) const { return dir_ + std::string(relative); }

std::string ScratchFolder::WriteFile(std::string_view relative, std::string_view text) const
{
    const fs::path path = PathOf(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path.string();
}

std::string ScratchFolder::ReadFile(std::string_view relative) const
{
    std::ifstream in(PathOf(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchFolder::Exists(std::string_view relative) const
{
    std::error_code ignored;
    return fs::exists(PathOf(relative), ignored);
}

void ScratchFolder::MakeReadOnly(std::string_view relative) const
{
    // On Windows this sets the read-only attribute.
    fs::permissions(PathOf(relative), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

void RenameOver(const std::string& from, const std::string& to)
{
    std::error_code refused;
    fs::rename(from, to, refused);
    if (refused) {
        fs::remove(to);
        fs::rename(from, to);
    }
}

}  // namespace bootwell
