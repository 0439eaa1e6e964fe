// The one reader of a password, for the run and the check, typed, piped or
// kept in a file.
#include "app/host/PasswordInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace bootwell {
namespace {

using Fault = PasswordLine::Fault;

TEST(PasswordLine, OneLineWithoutItsEndOrAByteOrderMark)
{
    const std::string longest(PasswordLine::MostBytes, 'p');
    const struct {
        std::string input;
        std::string text;
        Fault fault;
    } cases[] = {
        {"s3cret\n", "s3cret", Fault::None},
        {"s3cret\r\n", "s3cret", Fault::None},
        {"s3cret", "s3cret", Fault::None},
        {"s3cret\nsecond line\n", "s3cret", Fault::None},
        {"\n", "", Fault::None},
        {"", "", Fault::NoInput},
        {"a\rb\n", "a\rb", Fault::None},
        {std::string("a\0b\n", 4), std::string("a\0b", 3), Fault::None},
        {"\xEF\xBB\xBFs3cret\r\n", "s3cret", Fault::None},
        {"\xEF\xBB\xBF", "", Fault::None},
        {"\xEF\xBB\xBF\xEF\xBB\xBF\n", "\xEF\xBB\xBF", Fault::None},
        {"\xEF\xBBx\n", "\xEF\xBBx", Fault::None},
        {std::string("\xFF\xFEs\0\r\0\n\0", 8), "", Fault::Utf16},
        {std::string("\xFE\xFF\0s\0\r\0\n", 8), "", Fault::Utf16},
        {longest + "\n", longest, Fault::None},
        {longest + "\r\n", longest, Fault::None},
        {"\xEF\xBB\xBF" + longest + "\r\n", longest, Fault::None},
        {longest, longest, Fault::None},
        {longest + "x\n", "", Fault::TooLong},
        {longest + "\r", longest, Fault::None},
        {longest + "\rx\n", "", Fault::TooLong},
        {longest + "x", "", Fault::TooLong},
    };
    for (const auto& c : cases) {
        const PasswordLine line = PasswordLine::Read(c.input);
        EXPECT_EQ(line.Text, c.text) << c.input;
        EXPECT_EQ(line.Problem, c.fault) << c.input;
    }
}

// A line beyond the bound is refused at its first byte too many: nothing
// after it is read, however much more would come.
TEST(PasswordLine, ReadsNothingBeyondThePasswordsLine)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::tmpfile(), &std::fclose);
    const std::string flood(1 << 20, 'x');
    std::fwrite(flood.data(), 1, flood.size(), in.get());
    std::rewind(in.get());

    const PasswordLine line = PasswordLine::Read(in.get());

    EXPECT_EQ(line.Problem, Fault::TooLong);
    EXPECT_EQ(std::ftell(in.get()), static_cast<long>(PasswordLine::MostBytes + 2));
}

}  // namespace
}  // namespace bootwell
