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

// Paths are UTF-8 here, as everywhere in the program. A path made from a
// plain string would read it in the system's code page on Windows, where
// a folder named in Greek would become another one.
fs::path Native(std::string_view utf8)
{
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

ScratchFolder::ScratchFolder()
{
    std::random_device entropy;
    for (int attempt = 0; attempt < NameAttempts && dir_.empty(); ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("bootwell-" + std::to_string(entropy()));
        if (fs::create_directory(candidate)) {
            dir_ = Utf8(candidate) + static_cast<char>(fs::path::preferred_separator);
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
    for (const auto& entry : fs::recursive_directory_iterator(Native(dir_), ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(Native(dir_), ignored);
}

std::string ScratchFolder::PathOf(std::string_view relative) const { return dir_ + std::string(relative); }

std::string ScratchFolder::WriteFile(std::string_view relative, std::string_view text) const
{
    const std::string path = PathOf(relative);
    fs::create_directories(Native(path).parent_path());
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string ScratchFolder::ReadFile(std::string_view relative) const
{
    std::ifstream in(Native(PathOf(relative)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchFolder::Exists(std::string_view relative) const
{
    std::error_code ignored;
    return fs::exists(Native(PathOf(relative)), ignored);
}

void ScratchFolder::MakeReadOnly(std::string_view relative) const
{
    // On Windows this sets the read-only attribute.
    fs::permissions(Native(PathOf(relative)), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

void RenameOver(const std::string& from, const std::string& to)
{
    std::error_code refused;
    fs::rename(Native(from), Native(to), refused);
    if (refused) {
        fs::remove(Native(to));
        fs::rename(Native(from), Native(to));
    }
}

}  // namespace bootwell
