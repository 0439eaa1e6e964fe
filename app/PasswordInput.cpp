/*
 * Reads one answer line byte by byte with fgetc, and asks for it with the terminal's echo off
 * while reading.
 */
#include "app/PasswordInput.h"

#include "app/Terminal.h"

namespace bootwell {

std::optional<std::string> ReadInputLine(std::FILE* in, std::size_t limit)
{
    std::string line;
    int c = 0;
    // The size test comes before the read, so at most limit + 1 characters are taken. With limit
    // 3, "abcdef" stops at "abcd".
    while (line.size() <= limit && (c = std::fgetc(in)) != EOF && c != '\n') {
        line += static_cast<char>(c);
    }
    if (c == EOF && line.empty()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::optional<std::string> AskWithoutEcho(std::FILE* in, std::FILE* prompt, std::string_view question,
                                          std::size_t limit)
{
    std::fprintf(prompt, "%.*s", static_cast<int>(question.size()), question.data());
    std::fflush(prompt);
    std::optional<std::string> answer;
    {
        // Echo returns when this block ends, before the newline that stands in for the hidden
        // typing.
        const EchoOff quiet(in);
        answer = ReadInputLine(in, limit);
    }
    std::fputc('\n', prompt);
    return answer;
}

}  // namespace bootwell
