// The password file on Linux: its first line, and only from a regular file
// that its group and others may not read and this account owns.
#include "app/host/PasswordFile.h"
#include "store/files/OwnerIdentity.h"
#include "store/files/PlatformFolder.h"
#include "tests/app/check/CheckFixture.h"
#include "tests/support/OwnedInstallation.h"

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
        std::string password;
        PasswordLine::Fault fault;
    } cases[] = {
        {"secret\n", 0600, "secret", PasswordLine::Fault::None},
        {"secret", 0400, "secret", PasswordLine::Fault::None},
        {"secret\r\nsecond line\n", 0600, "secret", PasswordLine::Fault::None},
        {"with blanks  \n", 0700, "with blanks  ", PasswordLine::Fault::None},
        {"\xEF\xBB\xBFsaved by Notepad\r\n", 0600, "saved by Notepad", PasswordLine::Fault::None},
        {"\n", 0600, "", PasswordLine::Fault::None},
        {"", 0600, "", PasswordLine::Fault::NoInput},
        {std::string("\xFF\xFEs\0e\0c\0\r\0\n\0", 12), 0600, "", PasswordLine::Fault::Utf16},
    };
    for (const auto& c : cases) {
        const PasswordFileRead read = PasswordFile::Read(Kept(c.text, c.mode));
        EXPECT_EQ(read.Problem, PasswordFileProblem::None) << c.text;
        EXPECT_EQ(read.Line.Text, c.password) << c.text;
        EXPECT_EQ(read.Line.Problem, c.fault) << c.text;
    }
}

TEST_F(PasswordFileLinux, RefusesAFileOthersMayReadBeforeReadingIt)
{
    for (const mode_t mode : {0640, 0604, 0644, 0660, 0444}) {
        const PasswordFileRead read = PasswordFile::Read(Kept("secret\n", mode));
        EXPECT_EQ(read.Line.Text, "") << std::oct << mode;
        EXPECT_EQ(read.Problem, PasswordFileProblem::ModeOpen) << std::oct << mode;
        char expected[8];
        std::snprintf(expected, sizeof expected, "%04o", mode);
        EXPECT_EQ(read.Detail, expected);
    }
    // Others may change it, but not read it: nothing is given away.
    EXPECT_EQ(PasswordFile::Read(Kept("secret\n", 0622)).Line.Text, "secret");
}

TEST_F(PasswordFileLinux, RefusesAFileAnotherAccountOwns)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another account";
    }
    const std::string path = Kept("secret\n");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);

    const PasswordFileRead read = PasswordFile::Read(path);

    EXPECT_EQ(read.Line.Text, "");
    EXPECT_EQ(read.Problem, PasswordFileProblem::OtherOwner);
    EXPECT_NE(read.Detail.find("uid 65534"), std::string::npos) << read.Detail;
}

// Root acting in an installation another account owns, as the check does
// there, still reads a password file of its own: the file must be the
// account's the check runs as, not the installation owner's.
TEST_F(PasswordFileLinux, RootActingForAnInstallationsOwnerReadsItsOwnFile)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root acts as another account";
    }
    const std::string path = Kept("secret\n");
    const test::OwnedInstallation owned;
    FileProblem problem;
    const PlatformFolder folder = PlatformFolder::Open(owned.Dir(), problem);
    ASSERT_FALSE(problem);
    std::string owner;
    const OwnerIdentity acting = OwnerIdentity::Of(folder, problem, owner);
    ASSERT_FALSE(problem);
    ASSERT_TRUE(OwnerIdentity::Acting());

    const PasswordFileRead read = PasswordFile::Read(path);

    EXPECT_EQ(read.Problem, PasswordFileProblem::None) << read.Detail;
    EXPECT_EQ(read.Line.Text, "secret");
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
    EXPECT_EQ(PasswordFile::Read(install.PathOf("link")).Line.Text, "secret");
}

TEST_F(PasswordFileLinux, CheckSignsInWithItOrSaysWhyItIsRefused)
{
    WithMailbox();
    Serve();
    options.PasswordFile = Kept(std::string(test::CheckPassword) + "\n");

    const Checked checked = Check("not this one\n");

    EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
    EXPECT_TRUE(Received("pop3", "PASS " + std::string(test::CheckPassword) + "\r\n"));

    ASSERT_EQ(::chmod(options.PasswordFile->c_str(), 0644), 0);
    const Checked open = Check();
    EXPECT_EQ(open.ExitCode, 3);
    EXPECT_EQ(open.Out, "BELLWICK UNKNOWN - the password file " + *options.PasswordFile +
                            " may be read by its group or others (mode 0644), keep it readable by its owner only "
                            "(chmod 600)\n");
    // Refused before anything was asked.
    EXPECT_EQ(servers[1]->Records().size(), 2u);
}

// Saved by Notepad with its byte-order mark, the password is the same;
// saved as UTF-16 (by PowerShell 5.1's '>'), it is refused with that reason.
TEST_F(PasswordFileLinux, CheckTakesAByteOrderMarkAndRefusesUtf16)
{
    WithMailbox();
    Serve();
    options.PasswordFile = Kept("\xEF\xBB\xBF" + std::string(test::CheckPassword) + "\r\n");

    const Checked marked = Check();

    EXPECT_EQ(marked.ExitCode, 0) << marked.Out;
    EXPECT_TRUE(Received("pop3", "\r\nPASS " + std::string(test::CheckPassword) + "\r\n"));

    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string(test::CheckPassword) + "\r\n") {
        utf16 += c;
        utf16 += '\0';
    }
    options.PasswordFile = Kept(utf16);
    const Checked wide = Check();
    EXPECT_EQ(wide.ExitCode, 3);
    EXPECT_EQ(wide.Out, "BELLWICK UNKNOWN - the password file " + *options.PasswordFile +
                            " holds UTF-16 text (it begins with a UTF-16 byte-order mark), save it as UTF-8 or ANSI "
                            "text\n");
}

}  // namespace
}  // namespace bootwell
