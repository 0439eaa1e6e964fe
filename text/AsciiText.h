#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bootwell {

// The server compares names folding only A-Z onto a-z: bytes of 128 and
// above are text in whatever code page the server runs in, and folding
// them would make two different names equal.
char FoldAsciiCase(char c);
// Each letter A-Z as a-z, as the dialog's boxes turn them when typed.
std::string LowerAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
// Where `part` first stands in the text at or after `from`; npos when nowhere.
std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view part, std::size_t from = 0);
// No byte of 128 or above.
bool IsAscii(std::string_view text);

// The ASCII classes the protocols and the server's names are written in:
// no locale is read, and no byte of 128 or above is a letter or a digit.
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
// At least one byte, each an ASCII digit.
bool IsAsciiDigits(std::string_view text);

// The sets of blanks the formats trim, each by its name: space and tab
// between a line's fields; those and the line breaks around a record's
// value; and C's white space (with vertical tab and form feed) around what
// a person typed and before a number as the server reads it.
inline constexpr std::string_view AsciiBlanks = " \t";
inline constexpr std::string_view AsciiLineBlanks = " \t\r\n";
inline constexpr std::string_view AsciiWhiteSpace = " \t\n\v\f\r";
constexpr bool IsAsciiIn(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }
// Without the bytes of `set` at either end.
std::string_view TrimAscii(std::string_view text, std::string_view set);
// Without the blanks (space and tab) at either end.
std::string_view TrimAsciiBlanks(std::string_view text);

// Text from outside (a peer's greeting, a process name) made safe to show:
// only its printable ASCII characters, at most limit of them.
std::string PrintableAscii(std::string_view text, std::size_t limit);

}  // namespace bootwell
