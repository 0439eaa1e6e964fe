#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace bootwell::test {

// Stands in as the store's active file system while it lives and plays the
// running server: whenever a save of the watched file begins (its temporary
// file is created, or undo's beside it), the server rewrites that file
// first, as it does, with a new file renamed over it. Every other call goes
// to the real file system.
class RunningServer {
public:
    // The server's edit: takes the file's current text and gives the next.
    using Edit = std::function<std::string(const std::string& current)>;

    // Edits the file at the start of each of its next `times` saves.
    RunningServer(std::string path, Edit edit, int times = 1);
    ~RunningServer();

    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    int WritesMade() const { return writes_; }

    // From now on the system grants the wizard no lease on any file, as
    // where another account owns it: a save learns of the server's writes
    // only by reading the file again (on Windows, which grants none, as
    // ever).
    void RefuseLeases() { leasesRefused_ = true; }
    bool LeasesRefused() const { return leasesRefused_; }

    // From now on the server writes its file as a save of `other` begins,
    // instead of its own: a write that comes while the wizard holds the
    // file between two saves of it.
    void WriteWhenSaving(std::string other) { trigger_ = std::move(other); }

    // For the platform's side: called as a file is created, before it is.
    void Creating(std::string_view path);

private:
    class Seam;  // RunningServerLinux.cpp, RunningServerWin32.cpp

    void Write();

    std::string path_;
    // The file whose saves the server's writes come with.
    std::string trigger_;
    Edit edit_;
    int timesLeft_;
    int writes_ = 0;
    bool leasesRefused_ = false;
    std::unique_ptr<Seam> seam_;
};

// Runs a write of the server's on a thread of its own and waits for it: a
// write into a file the wizard holds a lease on then finds this thread
// waiting where the lease-break signal can reach it (ThreadSanitizer holds
// a signal back until the call it came in returns, and the writer's open
// returns only once the lease is let go of).
void WriteBeside(const std::function<void()>& write);

// Replaces the first occurrence of `from` in the text.
std::string Replaced(std::string text, std::string_view from, std::string_view to);

}  // namespace bootwell::test
