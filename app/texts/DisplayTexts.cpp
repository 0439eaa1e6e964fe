#include "app/texts/DisplayTexts.h"

#include "app/texts/LocalText.h"
#include "app/texts/StringTable.h"
#include "install/ServerInstall.h"
#include "path/FilePath.h"
#include "store/files/OwnerIdentity.h"
#include "store/files/RootOnlyPath.h"
#include "store/tables/ProfileFile.h"

#include <string>

namespace bootwell {

namespace {

// Where the server keeps its language files, and how each is named.
constexpr std::string_view LanguageFolder = "language";
constexpr std::string_view LanguageFileEnding = ".ini";
constexpr std::string_view ResultSection = "InitResult";

// The number of "%s" in a format, "%%" being a plain '%'.
std::size_t CountPlaceholders(std::string_view format)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] == '%') {
            count += format[i + 1] == 's' ? 1 : 0;
            ++i;
        }
    }
    return count;
}
}  // namespace

DisplayTexts::DisplayTexts(std::string languageFilePath) : path_(std::move(languageFilePath))
{
    ownLinesBuiltIn_ = !path_.empty() && OwnerIdentity::RunsAsRoot() && !OwnedByRoot(path_);
}

std::string DisplayTexts::LanguageFilePath(const InstallContext& context)
{
    return PathIn(PathIn(context.InstallDir, LanguageFolder), context.LanguageName + std::string(LanguageFileEnding));
}

std::string DisplayTexts::LoadText(TextId id) const
{
    // A row without a line of its own shows none, whatever a file holds
    // under "0".
    if (id == TextId::None) {
        return {};
    }
    if (ownLinesBuiltIn_ && IsRootsOwnLine(id)) {
        return std::string(BuiltInText(id));
    }
    return Replace(ResultSection, std::to_string(NumberOf(id)), BuiltInText(id));
}

std::string DisplayTexts::Format(TextId id, std::initializer_list<std::string_view> args) const
{
    return Format(id, std::span(args.begin(), args.size()));
}

std::string DisplayTexts::Format(TextId id, std::span<const std::string_view> args) const
{
    const std::string_view builtIn = BuiltInText(id);
    const std::string text = LoadText(id);
    std::string out;
    if (CountPlaceholders(text) == CountPlaceholders(builtIn) && FormatText(text, args, out)) {
        return out;
    }
    // The built-in texts always agree with their callers' arguments.
    FormatText(builtIn, args, out);
    return out;
}

// The file's text is in the local encoding, and so is the default it hands
// back where it has none, and either is cut as the file's would be.
std::string DisplayTexts::Replace(std::string_view section, std::string_view key, std::string_view current) const
{
    return Utf8FromLocal(ReadProfileString(path_, section, key, LocalText(current), ValueBufferSize));
}

bool FormatText(std::string_view format, std::initializer_list<std::string_view> args, std::string& out)
{
    return FormatText(format, std::span(args.begin(), args.size()), out);
}

bool FormatText(std::string_view format, std::span<const std::string_view> args, std::string& out)
{
    std::string result;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            result += format[i];
            continue;
        }
        const char conversion = i + 1 < format.size() ? format[i + 1] : '\0';
        if (conversion == '%') {
            result += '%';
        } else if (conversion == 's' && next != args.end()) {
            result += *next++;
        } else {
            return false;
        }
        ++i;
    }
    if (next != args.end()) {
        return false;
    }
    out = std::move(result);
    return true;
}

}  // namespace bootwell
