// --output on Linux: a file node_exporter's account may read, whoever runs
// the check and whatever its umask; and no file written through a link.
#include "tests/app/check/CheckFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace bootwell {
namespace {

class CheckOutputFileLinux : public test::CheckFixture {
protected:
    mode_t ModeOf(const std::string& path) const
    {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }

    ScratchFolder folder;
    const std::string output = folder.PathOf("bellwick.prom");
};

// The collector runs as its own account: the file is 0644 when the check
// runs with a umask that would keep it private, and when the file it
// replaces was.
TEST_F(CheckOutputFileLinux, FileIsReadableByEveryoneWhateverTheUmaskAndTheFileBefore)
{
    Serve();
    options.Format = CheckFormat::Prometheus;
    options.Output = output;
    const mode_t umaskBefore = ::umask(077);
    const Checked fresh = Check();
    folder.WriteFile("bellwick.prom", "bellwick_check_state 2\n");
    ASSERT_EQ(::chmod(output.c_str(), 0600), 0);
    const Checked replacing = Check();
    ::umask(umaskBefore);

    EXPECT_EQ(fresh.ExitCode, 0) << fresh.Out;
    EXPECT_EQ(replacing.ExitCode, 0) << replacing.Out;
    EXPECT_EQ(ModeOf(output), 0644u);
    EXPECT_NE(folder.ReadFile("bellwick.prom").find("\nbellwick_check_state 0\n"), std::string::npos);
}

// A check run as root writes nothing through a name that the account that
// may write the collector's folder could have pointed at any file: a link
// there is refused, and stays as it was.
TEST_F(CheckOutputFileLinux, LinkInThePlaceOfTheFileIsRefusedAndLeftAsItIs)
{
    Serve();
    options.Format = CheckFormat::Prometheus;
    options.Output = output;
    const ScratchFolder elsewhere;
    const std::string target = elsewhere.WriteFile("shadow", "root:*:19000:0:99999:7:::\n");
    const struct {
        const char* what;
        std::string leadsTo;
    } cases[] = {
        {"a link to a file", target},
        {"a link to nothing", elsewhere.PathOf("made-through-the-link")},
        {"a link to a folder", elsewhere.Dir()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(output);
        std::filesystem::create_symlink(c.leadsTo, output);

        const Checked checked = Check();

        EXPECT_EQ(checked.ExitCode, 3);
        EXPECT_TRUE(checked.Out.starts_with("# BELLWICK UNKNOWN - cannot write " + output +
                                            ": it is a link, and bootwell writes no file through a link"))
            << checked.Out;
        EXPECT_EQ(std::filesystem::read_symlink(output), c.leadsTo);
        EXPECT_EQ(elsewhere.ReadFile("shadow"), "root:*:19000:0:99999:7:::\n");
        EXPECT_FALSE(elsewhere.Exists("made-through-the-link"));
        EXPECT_FALSE(elsewhere.Exists("bellwick.prom"));
    }
}

// A hard link is a name of the folder's own: the check puts its new file in
// that name's place, and the file the link shared its content with stays
// as it was.
TEST_F(CheckOutputFileLinux, HardLinkInThePlaceOfTheFileIsReplacedNotWrittenThrough)
{
    Serve();
    options.Format = CheckFormat::Prometheus;
    options.Output = output;
    const ScratchFolder elsewhere;
    const std::string target = elsewhere.WriteFile("shadow", "root:*:19000:0:99999:7:::\n");
    std::filesystem::create_hard_link(target, output);

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
    EXPECT_EQ(elsewhere.ReadFile("shadow"), "root:*:19000:0:99999:7:::\n");
    EXPECT_EQ(std::filesystem::hard_link_count(target), 1u);
    EXPECT_NE(folder.ReadFile("bellwick.prom").find("\nbellwick_check_state 0\n"), std::string::npos);
}

}  // namespace
}  // namespace bootwell
