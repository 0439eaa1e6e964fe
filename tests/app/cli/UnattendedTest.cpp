#include "app/cli/Unattended.h"

#include "app/run/SetupRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace bootwell {
namespace {

// The passwords read from `input`, and how many of its bytes were read.
std::optional<Passwords> ReadFrom(std::string_view input, long* taken = nullptr)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::tmpfile(), &std::fclose);
    std::fwrite(input.data(), 1, input.size(), in.get());
    std::rewind(in.get());
    std::optional<Passwords> passwords = ReadPasswords(in.get(), stderr, "Password: ", "Confirm password: ");
    if (taken != nullptr) {
        *taken = std::ftell(in.get());
    }
    return passwords;
}

TEST(UnattendedPasswords, OneLineServesAsPasswordAndConfirmation)
{
    for (const char* input : {"s3cret\n", "s3cret\r\n", "s3cret", "s3cret\nsecond line\n"}) {
        const std::optional<Passwords> passwords = ReadFrom(input);
        ASSERT_TRUE(passwords) << input;
        EXPECT_EQ(passwords->Password, "s3cret");
        EXPECT_EQ(passwords->Confirmation, "s3cret");
    }
}

// An input that ends at once gave no password; an empty line gave an empty one.
TEST(UnattendedPasswords, InputThatEndsAtOnceGivesNone)
{
    EXPECT_FALSE(ReadFrom(""));
    const std::optional<Passwords> empty = ReadFrom("\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Password, "");
}

TEST(UnattendedPasswords, ALineThatCannotBeAPasswordIsRefusedWithItsFault)
{
    const std::optional<Passwords> tooLong = ReadFrom(std::string(40, 'x') + "\n");
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->Problem, PasswordLine::Fault::TooLong);
    const std::optional<Passwords> wide = ReadFrom(std::string("\xFF\xFEs\0\n\0", 6));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->Problem, PasswordLine::Fault::Utf16);
    EXPECT_EQ(ReadFrom("s3cret\n")->Problem, PasswordLine::Fault::None);
}

// An endless input, such as `yes | bootwell --unattended ...`, is read no
// further than a password's line may go.
TEST(UnattendedPasswords, NothingIsReadBeyondTheLongestLine)
{
    long taken = 0;
    const std::optional<Passwords> endless = ReadFrom(std::string(1 << 20, 'y'), &taken);
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->Problem, PasswordLine::Fault::TooLong);
    EXPECT_LE(taken, static_cast<long>(PasswordLine::MostLineBytes));
}

TEST(UnattendedInterrupt, SaysWhatTheRunSavedOrThatItChangedNothing)
{
    SetupOutcome outcome;
    outcome.Interrupted = true;
    EXPECT_EQ(InterruptedLine(outcome), "bootwell: interrupted; nothing was changed");

    outcome.BackupFolder = "/srv/bw/bootwell-backup/20231114-221320";
    outcome.Changed = {{"domain.cfg", {}}};
    EXPECT_EQ(InterruptedLine(outcome),
              "bootwell: interrupted after saving domain.cfg; bootwell --undo takes that "
              "back (the files as they were are kept in "
              "/srv/bw/bootwell-backup/20231114-221320)");
    outcome.Changed.push_back({"userauth.cfg", {}});
    EXPECT_TRUE(
        InterruptedLine(outcome).starts_with("bootwell: interrupted after saving domain.cfg and userauth.cfg;"));

    // A dry run changes nothing, whatever it would have changed.
    outcome.DryRun = true;
    EXPECT_EQ(InterruptedLine(outcome), "bootwell: interrupted; nothing was changed");
}

}  // namespace
}  // namespace bootwell
