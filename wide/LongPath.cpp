#include "wide/LongPath.h"

namespace bootwell {

namespace {

constexpr std::u16string_view LongPrefix = u"\\\\?\\";
constexpr std::u16string_view LongSharePrefix = u"\\\\?\\UNC\\";
constexpr std::u16string_view DevicePrefix = u"\\\\.\\";
constexpr std::u16string_view ObjectPrefix = u"\\??\\";
constexpr std::u16string_view SharePrefix = u"\\\\";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "C:\" and what follows it; "C:" alone is the current folder of that
// drive, which is no full path.
bool BeginsWithDriveRoot(std::u16string_view path)
{
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && path[2] == u'\\';
}

// The letters of "UNC" in any case, as the system takes them.
bool BeginsWithLongShare(std::u16string_view path)
{
    if (path.size() < LongSharePrefix.size() || !path.starts_with(LongPrefix)) {
        return false;
    }
    for (std::size_t i = LongPrefix.size(); i < LongSharePrefix.size(); ++i) {
        const char16_t c = path[i];
        const char16_t upper = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
        if (upper != LongSharePrefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::u16string LongPathForm(std::u16string_view fullPath)
{
    // Paths that already carry a prefix are returned unchanged, so a second call to LongPathForm
    // gives the same result as the first.
    if (fullPath.starts_with(LongPrefix) || fullPath.starts_with(DevicePrefix) || fullPath.starts_with(ObjectPrefix)) {
        return std::u16string(fullPath);
    }
    if (BeginsWithDriveRoot(fullPath)) {
        return std::u16string(LongPrefix) + std::u16string(fullPath);
    }
    // "\\server\share": a share's name follows the two separators at once.
    if (fullPath.starts_with(SharePrefix) && fullPath.size() > SharePrefix.size() &&
        !IsSeparator(fullPath[SharePrefix.size()])) {
        // For example, \\srv\sh\f becomes \\?\UNC\srv\sh\f: the two leading separators give way to
        // the whole UNC prefix.
        return std::u16string(LongSharePrefix) + std::u16string(fullPath.substr(SharePrefix.size()));
    }
    // Relative paths, a bare "C:", "C:name", and a "\\" followed by another separator or by
    // nothing all fall through to here.
    return std::u16string(fullPath);
}

std::u16string ShownPathForm(std::u16string_view path)
{
    if (BeginsWithLongShare(path)) {
        return std::u16string(SharePrefix) + std::u16string(path.substr(LongSharePrefix.size()));
    }
    if (path.starts_with(LongPrefix)) {
        const std::u16string_view rest = path.substr(LongPrefix.size());
        if (BeginsWithDriveRoot(rest) || (rest.size() == 2 && IsDriveLetter(rest[0]) && rest[1] == u':')) {
            return std::u16string(rest);
        }
    }
    return std::u16string(path);
}

}  // namespace bootwell
