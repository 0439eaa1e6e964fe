// A save that replaces a file only while it is the one read, told by the
// read's lease where the kernel grants one: another process that writes the
// file between the read and the save, by any way there is, is noticed, and
// never waits for the wizard to let go of the lease.
#include "store/files/TextFile.h"
#include "tests/store/files/TextFileSamples.h"
#include "tests/support/FailingFileSystem.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using Call = test::FailingFileSystem::Call;

using test::NewText;
using test::OldText;

// As long as a child may take to get at the file: far more than it needs,
// far less than the kernel's lease-break time, which it would wait where
// nobody let go of the lease.
constexpr unsigned WriterBoundSeconds = 5;

// Runs `write` in a child process, as the running server would write, and
// waits for it. False where it failed or was held past the bound.
bool InAnotherProcess(const std::function<bool()>& write)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(WriterBoundSeconds);
        _exit(write() ? 0 : 1);
    }
    if (child < 0) {
        return false;
    }
    // Not one long wait: the lease-break signal must find this process
    // where it can take it, which a sanitizer's runtime may defer until a
    // call returns.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
        usleep(1000);
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file opened to be written as a program opens it: blocking, until the
// lease's holder lets go. The bytes go to its start.
bool WriteAt(const std::string& path, const std::string& bytes, int flags = 0)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written =
        bytes.empty() || pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written;
}

// The same length as the old text, so that only the bytes differ.
const std::string SameLength = [] {
    std::string text = OldText;
    text.replace(text.find("domain"), 6, "DOMAIN");
    return text;
}();

struct Writer {
    const char* what;
    // Laid out before the file is read, given the file's path.
    std::function<void(const std::string& path)> before;
    // What the other process does between the read and the save.
    std::function<bool(const std::string& path)> write;
    // The save's outcome, and the file's text afterwards.
    ReplaceOutcome outcome;
    std::string after;
};

const std::vector<Writer> Writers = {
    {"nobody writes", nullptr, nullptr, ReplaceOutcome::Replaced, NewText},
    {"opened for writing, nothing written", nullptr, [](const std::string& path) { return WriteAt(path, ""); },
     ReplaceOutcome::Replaced, NewText},
    {"written in place, the length kept", nullptr, [](const std::string& path) { return WriteAt(path, SameLength); },
     ReplaceOutcome::FileChanged, SameLength},
    // Nobody opens the file read: only its name tells.
    {"replaced by a rename", nullptr,
     [](const std::string& path) {
         const std::string temporary = path + ".server";
         return WriteAt(temporary, SameLength, O_CREAT | O_TRUNC) && rename(temporary.c_str(), path.c_str()) == 0;
     },
     ReplaceOutcome::FileChanged, SameLength},
    {"truncated by its name", nullptr, [](const std::string& path) { return truncate(path.c_str(), 0) == 0; },
     ReplaceOutcome::FileChanged, ""},
    {"written through another hard link",
     [](const std::string& path) { ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0); },
     [](const std::string& path) { return WriteAt(path + ".link", SameLength); }, ReplaceOutcome::FileChanged,
     SameLength},
};

struct LeaseCase {
    const char* what;
    bool refused;
};

TEST(ReadLease, SaveNoticesEveryWriterBetweenReadAndSaveWithOrWithoutALease)
{
    for (const LeaseCase lease : {LeaseCase{"lease granted", false}, LeaseCase{"lease refused", true}}) {
        for (const Writer& w : Writers) {
            SCOPED_TRACE(std::string(lease.what) + ", " + w.what);
            ScratchFolder install;
            const std::string path = install.WriteFile("domain.cfg", OldText);
            if (w.before) {
                w.before(path);
            }
            test::FailingFileSystem files;
            if (lease.refused) {
                files.FailAt(Call::Lease, path, test::FailingFileSystem::Error::SharingViolation);
            }
            ReadResult read = ReadTextFile(path);
            ASSERT_FALSE(read.Problem);
            EXPECT_EQ(read.Lease.Held(), !lease.refused);
            int readsAgain = 0;
            files.OnCall(Call::Read, path, [&] { ++readsAgain; });

            if (w.write) {
                ASSERT_TRUE(InAnotherProcess([&] { return w.write(path); }));
            }
            const AsRead asRead{read.Snapshot, {read.Text}, &read.Lease};
            const SaveResult saved = ReplaceTextFile(path, NewText, asRead);

            EXPECT_EQ(saved.Outcome, w.outcome);
            EXPECT_EQ(install.ReadFile("domain.cfg"), w.after);
            // Read again only where the lease could not tell, or told of a
            // writer (a changed file may tell by who it is, unread).
            if (saved.Replaced()) {
                EXPECT_EQ(readsAgain > 0, lease.refused || w.write != nullptr);
            }
        }
    }
}

// The lease read with a file goes on to the file the save put in its place,
// so that the save after it needs no read either, and still notices a
// writer of the new file.
TEST(ReadLease, SavedFileIsLeasedForTheNextSave)
{
    ScratchFolder install;
    const std::string path = install.WriteFile("domain.cfg", OldText);
    ReadResult read = ReadTextFile(path);
    ASSERT_TRUE(read.Lease.Held());
    SaveResult first = ReplaceTextFile(path, NewText, {read.Snapshot, {read.Text}, &read.Lease});
    ASSERT_TRUE(first.Replaced());
    ASSERT_TRUE(first.Lease.Held());

    test::FailingFileSystem files;
    int readsAgain = 0;
    files.OnCall(Call::Read, path, [&] { ++readsAgain; });
    SaveResult second = ReplaceTextFile(path, OldText, {first.Written, {NewText}, &first.Lease});
    EXPECT_TRUE(second.Replaced());
    EXPECT_EQ(readsAgain, 0);
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);

    ASSERT_TRUE(InAnotherProcess([&] { return WriteAt(path, SameLength); }));
    const SaveResult third = ReplaceTextFile(path, NewText, {second.Written, {OldText}, &second.Lease});
    EXPECT_EQ(third.Outcome, ReplaceOutcome::FileChanged);
}

}  // namespace
}  // namespace bootwell
