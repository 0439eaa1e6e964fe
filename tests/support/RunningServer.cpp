#include "tests/support/RunningServer.h"

#include "tools/devkit/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

namespace bootwell::test {

void RunningServer::Creating(std::string_view path)
{
    const std::filesystem::path created(path);
    const std::filesystem::path watched(trigger_.empty() ? path_ : trigger_);
    // The save's temporary file is a hidden one beside the target.
    const bool saveBegins = created.parent_path() == watched.parent_path() &&
                            created.filename().string().starts_with("." + watched.filename().string() + ".");
    if (saveBegins && timesLeft_ > 0) {
        --timesLeft_;
        Write();
    }
}

// Through the standard library, beside the seam, as another process would.
void RunningServer::Write()
{
    std::string current;
    {
        // Closed before the rename: Windows replaces no file that is open.
        std::ifstream in(path_, std::ios::binary);
        current.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string next = edit_(current);
    const std::string temporary = path_ + ".server";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << next;
        if (!out.flush()) {
            throw std::runtime_error("the stand-in server cannot write " + temporary);
        }
    }
    RenameOver(temporary, path_);
    ++writes_;
}

void WriteBeside(const std::function<void()>& write) { std::thread(write).join(); }

std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::invalid_argument("no \"" + std::string(from) + "\" to replace");
    }
    return text.replace(at, from.size(), to);
}

}  // namespace bootwell::test
