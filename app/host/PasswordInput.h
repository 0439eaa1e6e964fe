#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

class DisplayTexts;

// The one way a password is read, for the run and the check alike, typed,
// piped or kept in a file: one line, without its line end ("\n" or
// "\r\n"), and without a UTF-8 byte-order mark before it (as Notepad saves
// a file), which is not part of the password. At most MostBytes and a
// line end are read after the mark: a longer line is
// refused at its first byte too many and nothing after it is read, so
// that an endless input costs neither time nor memory.
struct PasswordLine {
    // The longest password the server's record keeps, which the form's
    // rule (SetupForm::PasswordLimit) is too.
    static constexpr std::size_t MostBytes = 32;
    // The mark, the password and "\r\n": all a password's line may take.
    static constexpr std::size_t MostLineBytes = 3 + MostBytes + 2;

    enum class Fault {
        None,
        NoInput,  // the input ended before the line's first byte: no password at all, which an empty line is not
        TooLong,  // more than MostBytes before the line end
        Utf16,    // it begins with a UTF-16 byte-order mark (as PowerShell 5.1's '>' writes)
        Count,    // counts those above, for the tables that word them
    };

    std::string Text;
    Fault Problem = Fault::None;

    // Reads from `next`, which gives the input's next byte (0 to 255), or
    // EOF at its end.
    static PasswordLine Read(const std::function<int()>& next);
    static PasswordLine Read(std::FILE* in);
    static PasswordLine Read(std::string_view bytes);
};

// The question on `prompt`, then a line of `in` read without echo when it
// is a terminal; nothing when `stop` ended the wait for it. At a terminal
// the rest of a line too long is taken too, so that none of it is left for
// the shell to run.
std::optional<PasswordLine> AskPassword(
    std::FILE* in, std::FILE* prompt, std::string_view question,
    const std::function<bool()>& stop = [] { return false; });

// A password from `in`: at a terminal asked for as AskPassword asks, and
// else its next line as PasswordLine reads it. Nothing when `stop` ended
// the wait for it.
std::optional<PasswordLine> ReadPassword(
    std::FILE* in, std::FILE* prompt, std::string_view question,
    const std::function<bool()>& stop = [] { return false; });

// What a face says of a line that is no password, in the string table's
// words: `file` names the password file it came from, if any. Nothing for
// Fault::None.
std::optional<std::string> PasswordLineFault(const DisplayTexts& texts, PasswordLine::Fault fault,
                                             const std::optional<std::string>& file);

}  // namespace bootwell
