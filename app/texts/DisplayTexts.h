#pragma once

#include "app/texts/StringTable.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace bootwell {

struct InstallContext;

// Every text the wizard shows: the built-in English one, unless the
// server's language file gives its own. The file is read anew on every
// call, so an edit to it shows at the next line. A wizard run as root
// takes its own lines (IsRootsOwnLine: what it refused, whom it trusts,
// who holds the installation, what undo did) from a language file only
// where root owns that file: another account's file could have root say
// "restored" where nothing was.
class DisplayTexts {
public:
    static constexpr std::size_t ValueBufferSize = 1024;

    explicit DisplayTexts(std::string languageFilePath);

    // <InstallDir>/language/<LanguageName>.ini, as the platform spells it.
    static std::string LanguageFilePath(const InstallContext& context);

    const std::string& Path() const { return path_; }

    // Section "InitResult", key = the id in decimal.
    std::string LoadText(TextId id) const;
    // LoadText used as a format, each "%s" taking the next argument. An
    // override whose placeholders differ from the built-in text's is not
    // trusted as a format: the built-in text is used instead, so formatting
    // never reaches for an argument that was not passed.
    std::string Format(TextId id, std::initializer_list<std::string_view> args) const;
    std::string Format(TextId id, std::span<const std::string_view> args) const;
    // A dialog text from the language file, or `current` when it has none.
    std::string Replace(std::string_view section, std::string_view key, std::string_view current) const;

private:
    std::string path_;
    // Root's own lines are the built-in ones.
    bool ownLinesBuiltIn_ = false;
};

// Fills each "%s" of a format with the next argument and "%%" with "%".
// False, with nothing written, when the format holds any other "%"
// sequence or a number of "%s" other than the number of arguments.
bool FormatText(std::string_view format, std::span<const std::string_view> args, std::string& out);
bool FormatText(std::string_view format, std::initializer_list<std::string_view> args, std::string& out);

}  // namespace bootwell
