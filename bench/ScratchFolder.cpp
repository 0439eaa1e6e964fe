/*
 * Makes a uniquely named folder under the system temporary directory and deletes it, contents and
 * all, on destruction.
 */
#include "bench/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace bootwell::bench {

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bootwell-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the pattern's own buffer, so pattern then holds the real
    // path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder");
    }
    dir_ = pattern + "/";
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(dir_, ignored);
}

void ScratchFolder::Write(std::string_view fileName, std::string_view text) const
{
    // Binary mode keeps the CR LF line ends byte for byte, and trunc replaces any earlier content.
    std::ofstream file(dir_ + std::string(fileName), std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed write leaves the stream failed, which the check after flush catches.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + std::string(fileName));
    }
}

}  // namespace bootwell::bench
