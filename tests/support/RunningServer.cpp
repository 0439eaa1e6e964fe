#include "tests/support/RunningServer.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace bootwell::test {

RunningServer::RunningServer(std::string path, Edit edit, int times)
    : path_(std::move(path)), edit_(std::move(edit)), timesLeft_(times), active_(*this)
{
}

RunningServer::~RunningServer() = default;

int RunningServer::Open(const char* path, int flags, mode_t mode)
{
    const std::filesystem::path opened(path);
    const std::filesystem::path watched(path_);
    // The save's temporary file is a hidden one beside the target.
    const bool saveBegins = (flags & O_CREAT) != 0 && opened.parent_path() == watched.parent_path() &&
                            opened.filename().string().starts_with("." + watched.filename().string() + ".");
    if (saveBegins && timesLeft_ > 0) {
        --timesLeft_;
        Write();
    }
    return FileSystem::Open(path, flags, mode);
}

// Through the standard library, beside the seam, as another process would.
void RunningServer::Write()
{
    std::ifstream in(path_, std::ios::binary);
    const std::string current{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string next = edit_(current);
    const std::string temporary = path_ + ".server";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << next;
        if (!out.flush()) {
            throw std::runtime_error("the stand-in server cannot write " + temporary);
        }
    }
    std::filesystem::rename(temporary, path_);
    ++writes_;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::invalid_argument("no \"" + std::string(from) + "\" to replace");
    }
    return text.replace(at, from.size(), to);
}

}  // namespace bootwell::test
