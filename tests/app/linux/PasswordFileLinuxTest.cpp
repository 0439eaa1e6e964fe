// The password file on Linux: its first line, and only from a regular file
// that its group and others may not read and this account owns.
#include "app/PasswordFile.h"
#include "tests/app/CheckFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace bootwell {
namespace {

class PasswordFileLinux : public test::CheckFixture {
protected:
    std::string Kept(std::string_view text, mode_t mode = 0600)
    {
        const std::string path = install.WriteFile("monitoring.pw", text);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
};

TEST_F(PasswordFileLinux, GivesTheFirstLineOfAFileOnlyItsOwnerMayRead)
{
    const struct {
        std::string text;
        mode_t mode;
        std::optional<std::string> password;
    } cases[] = {
        {"secret\n", 0600, "secret"},
        {"secret", 0400, "secret"},
        {"secret\r\nsecond line\n", 0600, "secret"},
        {"with blanks  \n", 0700, "with blanks  "},
        {"\n", 0600, ""},
        {"", 0600, std::nullopt},
    };
    for (const auto& c : cases) {
        const PasswordFileRead read = PasswordFile::Read(Kept(c.text, c.mode));
        EXPECT_EQ(read.Password, c.password) << c.text;
        EXPECT_EQ(read.Problem, c.password ? PasswordFileProblem::None : PasswordFileProblem::Empty) << c.text;
    }
}

TEST_F(PasswordFileLinux, RefusesAFileOthersMayReadBeforeReadingIt)
{
    for (const mode_t mode : {0640, 0604, 0644, 0660, 0444}) {
        const PasswordFileRead read = PasswordFile::Read(Kept("secret\n", mode));
        EXPECT_EQ(read.Password, std::nullopt) << std::oct << mode;
        EXPECT_EQ(read.Problem, PasswordFileProblem::ModeOpen) << std::oct << mode;
        char expected[8];
        std::snprintf(expected, sizeof expected, "%04o", mode);
        EXPECT_EQ(read.Detail, expected);
    }
    // Others may change it, but not read it: nothing is given away.
    EXPECT_EQ(PasswordFile::Read(Kept("secret\n", 0622)).Password, "secret");
}

TEST_F(PasswordFileLinux, RefusesAFileAnotherAccountOwns)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another account";
    }
    const std::string path = Kept("secret\n");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);

    const PasswordFileRead read = PasswordFile::Read(path);

    EXPECT_EQ(read.Password, std::nullopt);
    EXPECT_EQ(read.Problem, PasswordFileProblem::OtherOwner);
    EXPECT_NE(read.Detail.find("uid 65534"), std::string::npos) << read.Detail;
}

// A folder, a named pipe no one writes to (which must not hold the check),
// a missing file; a link leads to the file it names, which is judged.
TEST_F(PasswordFileLinux, ReadsOnlyARegularFile)
{
    const std::string pipe = install.PathOf("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(PasswordFile::Read(pipe).Problem, PasswordFileProblem::NotRegular);
    std::filesystem::create_directory(install.PathOf("folder"));
    EXPECT_EQ(PasswordFile::Read(install.PathOf("folder")).Problem, PasswordFileProblem::NotRegular);
    const PasswordFileRead missing = PasswordFile::Read(install.PathOf("missing"));
    EXPECT_EQ(missing.Problem, PasswordFileProblem::Unreadable);
    EXPECT_EQ(missing.Detail, "No such file or directory");

    const std::string target = Kept("secret\n", 0644);
    std::filesystem::create_symlink(target, install.PathOf("link"));
    EXPECT_EQ(PasswordFile::Read(install.PathOf("link")).Problem, PasswordFileProblem::ModeOpen);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    EXPECT_EQ(PasswordFile::Read(install.PathOf("link")).Password, "secret");
}

TEST_F(PasswordFileLinux, CheckSignsInWithItOrSaysWhyItIsRefused)
{
    WithMailbox();
    Serve();
    options.PasswordFile = Kept(std::string(test::CheckPassword) + "\n");

    const Checked checked = Check("not this one\n");

    EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
    ASSERT_TRUE(servers[1]->WaitForRecords(2));
    EXPECT_NE(servers[1]->Records()[1].Received.find("PASS " + std::string(test::CheckPassword) + "\r\n"),
              std::string::npos);

    ASSERT_EQ(::chmod(options.PasswordFile->c_str(), 0644), 0);
    const Checked open = Check();
    EXPECT_EQ(open.ExitCode, 3);
    EXPECT_EQ(open.Out, "BELLWICK UNKNOWN - the password file " + *options.PasswordFile +
                            " may be read by its group or others (mode 0644); keep it readable by its owner only "
                            "(chmod 600)\n");
    // Refused before anything was asked.
    EXPECT_EQ(servers[1]->Records().size(), 2u);
}

}  // namespace
}  // namespace bootwell
