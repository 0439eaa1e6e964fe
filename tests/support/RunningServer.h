#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bootwell::test {

// Stands in as the store's active file system while it lives and plays the
// running server: whenever a save of the watched file begins (its temporary
// file is created), the server rewrites that file first, as it does, with a
// new file renamed over it. Every other call goes to the real file system.
class RunningServer {
public:
    // The server's edit: takes the file's current text and gives the next.
    using Edit = std::function<std::string(const std::string& current)>;
    // When the server writes: as a save begins, or as it is about to check
    // that the file is still the one read (on Linux as it takes the
    // folder's lock, on Windows as it opens the file to be replaced), which
    // a restore from a kept file, which writes no temporary file, meets.
    enum class Moment { SaveBegins, Check };

    // Edits the file at the start of each of its next `times` saves.
    RunningServer(std::string path, Edit edit, int times = 1, Moment moment = Moment::SaveBegins);
    ~RunningServer();

    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    int WritesMade() const { return writes_; }

    // For the platform's side: called as a file is created, before it is,
    // and as a save is about to check the file (`path` when it is known).
    void Creating(std::string_view path);
    void Checking(std::string_view path = {});

private:
    class Seam;  // RunningServerLinux.cpp, RunningServerWin32.cpp

    void Write();

    std::string path_;
    Edit edit_;
    int timesLeft_;
    Moment moment_;
    int writes_ = 0;
    std::unique_ptr<Seam> seam_;
};

// Replaces the first occurrence of `from` in the text.
std::string Replaced(std::string text, std::string_view from, std::string_view to);

}  // namespace bootwell::test
