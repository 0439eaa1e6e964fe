#include "app/host/PasswordInput.h"

#include "app/host/StreamText.h"
#include "app/host/Terminal.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/ReasonTable.h"

#include <array>
#include <span>

namespace bootwell {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";

// Each fault with its words for standard input and for a password file,
// which names the file; TooLong names the limit in both.
struct LineFaultRow {
    PasswordLine::Fault Is;
    TextId FromInput;
    TextId FromFile;
};

constexpr auto LineFaultRows = std::to_array<LineFaultRow>({
    {PasswordLine::Fault::None, TextId::None, TextId::None},
    {PasswordLine::Fault::NoInput, TextId::CheckNoPassword, TextId::CheckPasswordFileEmpty},
    {PasswordLine::Fault::TooLong, TextId::CheckPasswordTooLong, TextId::CheckPasswordTooLong},
    {PasswordLine::Fault::Utf16, TextId::CheckPasswordUtf16, TextId::CheckPasswordFileUtf16},
});
static_assert(OneRowPerValue(LineFaultRows));

}  // namespace

PasswordLine PasswordLine::Read(const std::function<int()>& next)
{
    std::string line;
    bool marked = false;
    for (;;) {
        const int c = next();
        if (c == EOF) {
            if (line.empty() && !marked) {
                return {{}, Fault::NoInput};
            }
            break;
        }
        if (c == '\n') {
            break;
        }
        line += static_cast<char>(c);
        if (!marked && line == Utf8Mark) {
            line.clear();
            marked = true;
        }
        if (!marked && (line == Utf16LittleEndianMark || line == Utf16BigEndianMark)) {
            return {{}, Fault::Utf16};
        }
        // One byte more than the password may be its "\r".
        if (line.size() > MostBytes + 1) {
            return {{}, Fault::TooLong};
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.size() > MostBytes) {
        return {{}, Fault::TooLong};
    }
    return {std::move(line), Fault::None};
}

PasswordLine PasswordLine::Read(std::FILE* in)
{
    return Read([in] { return std::fgetc(in); });
}

PasswordLine PasswordLine::Read(std::string_view bytes)
{
    std::size_t at = 0;
    return Read([&] { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : EOF; });
}

std::optional<PasswordLine> AskPassword(std::FILE* in, std::FILE* prompt, std::string_view question,
                                        const std::function<bool()>& stop)
{
    WriteText(prompt, question);
    std::fflush(prompt);
    std::optional<PasswordLine> answer;
    {
        const EchoOff quiet(in);
        if (AwaitInput(in, stop)) {
            answer = PasswordLine::Read(in);
        }
        const bool refused =
            answer && answer->Problem != PasswordLine::Fault::None && answer->Problem != PasswordLine::Fault::NoInput;
        if (refused && IsTerminal(in)) {
            for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
            }
        }
    }
    WriteText(prompt, "\n");
    return answer;
}

std::optional<PasswordLine> ReadPassword(std::FILE* in, std::FILE* prompt, std::string_view question,
                                         const std::function<bool()>& stop)
{
    if (IsTerminal(in)) {
        return AskPassword(in, prompt, question, stop);
    }
    return PasswordLine::Read(in);
}

std::optional<std::string> PasswordLineFault(const DisplayTexts& texts, PasswordLine::Fault fault,
                                             const std::optional<std::string>& file)
{
    const LineFaultRow& row = RowOf(LineFaultRows, fault);
    if (row.FromInput == TextId::None) {
        return std::nullopt;
    }
    if (fault == PasswordLine::Fault::TooLong) {
        return texts.Format(row.FromInput, {std::to_string(PasswordLine::MostBytes)});
    }
    return file ? texts.Format(row.FromFile, {*file}) : texts.LoadText(row.FromInput);
}

}  // namespace bootwell
