#pragma once

#include <string>
#include <string_view>

namespace bootwell::bench {

// A folder of its own under the temporary directory, removed with
// everything in it when it goes away.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends in a separator, ready to take a file name.
    const std::string& Dir() const { return dir_; }
    // Writes the file whole; throws when it cannot.
    void Write(std::string_view fileName, std::string_view text) const;

private:
    std::string dir_;
};

}  // namespace bootwell::bench
