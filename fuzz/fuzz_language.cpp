// Any language file, any text id, any arguments and any format: reading a
// text stays within the value buffer, and formatting uses only the
// arguments passed (AddressSanitizer sees a read past them) and puts out no
// '%' that neither a "%%" of the format nor an argument brought.
//
// Input: the language file's text, NUL, a byte choosing the text id, a byte
// choosing how many arguments (0 to 3) follow as NUL-ended parts, then
// NUL-ended parts for a format, a section and a key.

#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/Require.h"
#include "tools/devkit/ScratchFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::fuzz {
namespace {

// The built-in texts' ids and some on either side that have none.
constexpr unsigned FirstTextId = 96;
constexpr unsigned TextIdSpan = 48;
constexpr std::size_t MaxArguments = 3;

using Arguments = std::initializer_list<std::string_view>;

// Formatting takes a fixed list, as its callers pass one.
template <typename Call>
auto WithArguments(const std::vector<std::string_view>& args, Call call)
{
    switch (args.size()) {
    case 0:
        return call(Arguments{});
    case 1:
        return call(Arguments{args[0]});
    case 2:
        return call(Arguments{args[0], args[1]});
    default:
        return call(Arguments{args[0], args[1], args[2]});
    }
}

std::size_t Percents(std::string_view text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '%'));
}

// Whether `out` can be `format` with each "%s" filled by the next argument
// and each "%%" by "%": as many '%' and as many bytes as that gives.
bool IsExpansionOf(std::string_view format, const std::vector<std::string_view>& args, std::string_view out)
{
    const std::size_t percents = Percents(format);
    if (percents < args.size() || (percents - args.size()) % 2 != 0) {
        return false;
    }
    const std::size_t doubled = (percents - args.size()) / 2;
    std::size_t argumentBytes = 0;
    std::size_t argumentPercents = 0;
    for (std::string_view arg : args) {
        argumentBytes += arg.size();
        argumentPercents += Percents(arg);
    }
    return Percents(out) == doubled + argumentPercents &&
           out.size() == format.size() - 2 * args.size() - doubled + argumentBytes;
}

}  // namespace
}  // namespace bootwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace bootwell;
    using namespace bootwell::fuzz;

    static const ScratchFolder scratch;
    FuzzInput input(data, size);
    const DisplayTexts texts(scratch.WriteFile("language.ini", input.Part()));
    const auto id = static_cast<TextId>(FirstTextId + input.Byte() % TextIdSpan);
    std::vector<std::string_view> args(input.Byte() % (MaxArguments + 1));
    for (std::string_view& arg : args) {
        arg = input.Part();
    }
    const std::string_view format = input.Part();
    const std::string_view section = input.Part();
    const std::string_view key = input.Part();

    const std::string loaded = texts.LoadText(id);
    Require(loaded.size() < DisplayTexts::ValueBufferSize, "a text fits the value buffer");
    const std::string formatted = WithArguments(args, [&](Arguments list) { return texts.Format(id, list); });
    Require(
        formatted.empty() || IsExpansionOf(loaded, args, formatted) || IsExpansionOf(BuiltInText(id), args, formatted),
        "Format fills a text from the file or the built-in one");

    const std::string unwritten = "unwritten";
    std::string out = unwritten;
    const bool ok = WithArguments(args, [&](Arguments list) { return FormatText(format, list, out); });
    Require(ok ? IsExpansionOf(format, args, out) : out == unwritten,
            "FormatText fills only \"%s\" and \"%%\", and writes nothing when it fails");

    const std::string replaced = texts.Replace(section, key, format);
    Require(replaced.size() < DisplayTexts::ValueBufferSize, "a dialog text fits the value buffer");
    return 0;
}
