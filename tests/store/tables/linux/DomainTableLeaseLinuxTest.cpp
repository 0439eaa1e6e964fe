// A domain table held from its read to its last save: taken as the file's
// text again only while the read's lease says that nobody opened the file
// to write it and its name still names it; every other writer, by any way
// there is, makes it read the file again, so that a change lands on what
// the server wrote.
#include "store/tables/DomainTable.h"

#include "tests/support/FailingFileSystem.h"
#include "tests/support/RunningServer.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/WriterProcess.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using Call = test::FailingFileSystem::Call;
using test::InAnotherProcess;
using test::WriteAt;

constexpr const char* File = "domain.cfg";

const std::string AsRead =
    test::DomainFile("  <domain>\r\n" + test::DomainItem("example.com", "1", "2") + "</domain>\r\n");
// What the server makes of it meanwhile: the same length, so that only the
// bytes tell.
const std::string ServerText = test::Replaced(AsRead, "<usedmailboxtotal>2<", "<usedmailboxtotal>5<");

struct Writer {
    const char* what;
    // Laid out before the file is read, given the file's path.
    std::function<void(const std::string& path)> before;
    // What the other process does between the read and the charge.
    std::function<bool(const std::string& path)> write;
    // The text the charge is made on.
    std::string charged;
};

const std::vector<Writer> Writers = {
    {"nobody writes", nullptr, nullptr, AsRead},
    {"opened for writing, nothing written", nullptr, [](const std::string& path) { return WriteAt(path, ""); }, AsRead},
    {"written in place, the length kept", nullptr, [](const std::string& path) { return WriteAt(path, ServerText); },
     ServerText},
    // Nobody opens the file read: only its name tells.
    {"replaced by a rename", nullptr,
     [](const std::string& path) {
         const std::string temporary = path + ".server";
         return WriteAt(temporary, ServerText, O_CREAT | O_TRUNC) && rename(temporary.c_str(), path.c_str()) == 0;
     },
     ServerText},
    {"truncated and written anew", nullptr, [](const std::string& path) { return WriteAt(path, ServerText, O_TRUNC); },
     ServerText},
    {"written through another hard link",
     [](const std::string& path) { ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0); },
     [](const std::string& path) { return WriteAt(path + ".link", ServerText); }, ServerText},
};

// The file as a charge of one mailbox leaves that text.
std::string Charged(const std::string& text)
{
    ScratchFolder calm;
    calm.WriteFile(File, text);
    EXPECT_TRUE(DomainTable(calm.Dir()).ChargeDomain("example.com", 0).Saved);
    return calm.ReadFile(File);
}

struct LeaseCase {
    const char* what;
    bool refused;
};

TEST(DomainTableLease, HeldTableIsReadAgainOnlyWhereTheLeaseCannotProveNobodyWrote)
{
    for (const LeaseCase lease : {LeaseCase{"lease granted", false}, LeaseCase{"lease refused", true}}) {
        for (const Writer& w : Writers) {
            SCOPED_TRACE(std::string(lease.what) + ", " + w.what);
            const std::string expected = Charged(w.charged);
            ScratchFolder install;
            const std::string path = install.WriteFile(File, AsRead);
            if (w.before) {
                w.before(path);
            }
            test::FailingFileSystem files;
            if (lease.refused) {
                files.FailAt(Call::Lease, path, test::FailingFileSystem::Error::SharingViolation);
            }
            DomainTable table(install.Dir());
            int readsAgain = 0;
            files.OnCall(Call::Read, path, [&] { ++readsAgain; });

            if (w.write) {
                ASSERT_TRUE(InAnotherProcess([&] { return w.write(path); }));
            }
            table.Refresh();

            EXPECT_EQ(readsAgain > 0, lease.refused || w.write != nullptr);
            EXPECT_EQ(table.Document().Text(), w.charged);
            EXPECT_TRUE(table.ChargeDomain("example.com", 0).Saved);
            EXPECT_EQ(install.ReadFile(File), expected);
        }
    }
}

// A change the table could not save is no text of the file's: the file is
// read again, lease or none.
TEST(DomainTableLease, ChangeLeftUnsavedIsDroppedForTheFileAsItIs)
{
    ScratchFolder install;
    const std::string path = install.WriteFile(File, AsRead);
    DomainTable table(install.Dir());
    {
        test::FailingFileSystem files;
        files.FailUnder(Call::Write, install.Dir(), test::FailingFileSystem::Error::DiskFull);
        DomainRecord record{};
        record.domain.Assign("new.example.com");
        ASSERT_FALSE(table.AddDomain(record, PrimaryDomain("example.com")).Saved);
    }
    ASSERT_TRUE(table.FindDomain("new.example.com"));

    table.Refresh();

    EXPECT_FALSE(table.FindDomain("new.example.com"));
    EXPECT_EQ(table.Document().Text(), AsRead);
}

}  // namespace
}  // namespace bootwell
