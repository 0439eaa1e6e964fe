/*
 * Checks that ReadPasswords uses one input line, stripped of LF or CR LF, as both password and
 * confirmation, ignoring any later lines.
 */
#include "app/Unattended.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace bootwell {
namespace {

TEST(UnattendedPasswords, OneLineServesAsPasswordAndConfirmation)
{
    for (const char* input : {"s3cret\n", "s3cret\r\n", "s3cret", "s3cret\nsecond line\n"}) {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::tmpfile(), &std::fclose);
        std::fputs(input, in.get());
        // fputs leaves the position at the end; without rewinding, the read would find nothing.
        std::rewind(in.get());
        const Passwords passwords = ReadPasswords(in.get(), stderr);
        EXPECT_EQ(passwords.Password, "s3cret");
        EXPECT_EQ(passwords.Confirmation, "s3cret");
    }
}

}  // namespace
}  // namespace bootwell
