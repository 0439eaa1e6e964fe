// A file marked so that no save may replace it is named as such, with the
// command that lifts the mark, and a dry run gives the very line the run
// gives: a file read-only to its own owner, an immutable or append-only
// file, a file system mounted read-only. As root, who alone sets the flags,
// mounts, and acts as the installation's owner.
#include "app/run/SetupRun.h"

#include "tests/support/CheckedForms.h"
#include "tests/support/InodeFlag.h"
#include "tests/support/MountedTmpfs.h"
#include "tests/support/OwnedInstallation.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SilentView.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>

namespace bootwell {
namespace {

constexpr std::time_t AddTime = 1700000000;

SetupOutcome RunIn(const std::string& installDir, bool dry)
{
    SetupEnvironment environment;
    environment.InstallDir = installDir;
    environment.HostAddress = "127.0.0.1";
    environment.Now = [] { return AddTime; };
    environment.Probe = [](Service, std::string_view, int) { return ProbeResult::Success(); };
    const CheckedForm form = test::Checked({"admin", "example.com", "secret", "secret", true});
    const DisplayTexts texts(installDir + "language/english.ini");
    test::SilentView view;
    SetupRun run(environment, texts, view);
    return dry ? run.Preview(form) : run.Run(form);
}

// The lines under the report's heading of why changes were (would be) not
// saved, up to the empty line that ends them.
std::string WhyNotSaved(const SetupOutcome& outcome)
{
    const std::string heading =
        outcome.DryRun ? "Why a change would not be saved:\r\n" : "Why a change was not saved:\r\n";
    const std::size_t start = outcome.Report.find(heading);
    if (start == std::string::npos) {
        return "(none in: " + outcome.Report + ")";
    }
    const std::size_t from = start + heading.size();
    std::string lines = outcome.Report.substr(from, outcome.Report.find("\r\n\r\n", from) - from);
    if (lines.ends_with("\r\n")) {
        lines.resize(lines.size() - 2);
    }
    return lines;
}

// What a dry run and then the run say of the installation.
struct Said {
    std::string Dry;
    std::string Real;
};

Said DryThenReal(const std::string& installDir)
{
    const std::string dry = WhyNotSaved(RunIn(installDir, true));
    return {dry, WhyNotSaved(RunIn(installDir, false))};
}

// The same, said by the account, in a process of its own.
Said DryThenRealAs(test::Account account, const std::string& installDir)
{
    std::array<int, 2> pipe{};
    EXPECT_EQ(::pipe(pipe.data()), 0);
    const bool ran = test::AsAccount(account, [&] {
        const Said said = DryThenReal(installDir);
        const std::string both = said.Dry + '\0' + said.Real;
        return write(pipe[1], both.data(), both.size()) == static_cast<ssize_t>(both.size());
    });
    close(pipe[1]);
    std::string both;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;) {
        both.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe[0]);
    EXPECT_TRUE(ran);
    const std::size_t end = both.find('\0');
    return end == std::string::npos ? Said{} : Said{both.substr(0, end), both.substr(end + 1)};
}

class MarkedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root sets inode flags, mounts and acts as another account";
        }
    }

    static void LayOut(const ScratchFolder& folder, std::string_view under = "")
    {
        folder.WriteFile(std::string(under) + "domain.cfg", test::EmptyDomainFile());
        folder.WriteFile(std::string(under) + "userauth.cfg", test::EmptyUserFile());
        folder.WriteFile(std::string(under) + "system.cfg", test::SystemFile({{"smtp", "", "0.0.0.0"}}));
    }
};

TEST_F(MarkedFiles, AFileReadOnlyToItsOwnerSaysSoAndHowToLiftIt)
{
    test::OwnedInstallation install;
    const std::string path = install.PathOf("userauth.cfg");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    const Said said = DryThenRealAs(test::ServerAccount, install.Dir());

    EXPECT_EQ(said.Real,
              "userauth.cfg: the file is read-only: its mode lets not even its owner write it. Run chmod u+w " + path +
                  " if bootwell is to change it.");
    EXPECT_EQ(said.Dry, said.Real);
}

TEST_F(MarkedFiles, AFlagThatBindsRootTooSaysSoAndHowToLiftIt)
{
    const struct {
        const char* file;
        int flag;
        const char* says;
        const char* also;
    } cases[] = {
        {"system.cfg", FS_IMMUTABLE_FL, "the file is immutable, which binds root too. Run chattr -i ", ""},
        // The mailbox waits for its domain.
        {"domain.cfg", FS_APPEND_FL, "the file is append-only, so no new file may take its place. Run chattr -a ",
         "\r\nuserauth.cfg: the mailbox needs its domain, which could not be added."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder install;
        LayOut(install);
        test::InodeFlag flag(install.PathOf(c.file), c.flag);
        if (!flag.Set()) {
            GTEST_SKIP() << "this file system keeps no inode flags";
        }

        const Said said = DryThenReal(install.Dir());

        EXPECT_EQ(said.Real, std::string(c.file) + ": " + c.says + install.PathOf(c.file) +
                                 " if bootwell is to change it." + c.also);
        EXPECT_EQ(said.Dry, said.Real);
    }
}

TEST_F(MarkedFiles, AReadOnlyFileSystemIsNamedAlikeByTheDryRunAndTheRun)
{
    ScratchFolder scratch;
    test::MountedTmpfs mounted(scratch.PathOf("mounted"));
    if (!mounted.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    LayOut(scratch, "mounted/");
    ASSERT_TRUE(mounted.ReadOnly(true));

    const Said said = DryThenReal(scratch.PathOf("mounted/"));

    EXPECT_EQ(said.Real,
              "domain.cfg: Read-only file system.\r\n"
              "userauth.cfg: the mailbox needs its domain, which could not be added.\r\n"
              "system.cfg: Read-only file system.");
    EXPECT_EQ(said.Dry, said.Real);
}

}  // namespace
}  // namespace bootwell
