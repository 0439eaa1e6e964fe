#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// A password typed or piped in.

// One line of the stream without its line end ("\n" or "\r\n"). Nothing
// when the stream ends before the line's first character: no answer at
// all, which an empty line is not. At most `limit` characters and one more
// are read, so that a caller can tell a line longer than it takes, and an
// endless stream holds no memory.
std::optional<std::string> ReadInputLine(std::FILE* in, std::size_t limit);

// The question on `prompt`, then a line of `in` read without echo when it
// is a terminal.
std::optional<std::string> AskWithoutEcho(std::FILE* in, std::FILE* prompt, std::string_view question,
                                          std::size_t limit);

}  // namespace bootwell
