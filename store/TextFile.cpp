/*
 * Sends both writes to the platform's SaveText. WriteTextFile passes no snapshot, so it replaces
 * whatever the file holds and reports only success.
 */
#include "store/TextFile.h"

#include "store/SaveText.h"

namespace bootwell {

bool FileSnapshot::SameIdentity(const FileSnapshot& other) const
{
    // The fingerprint is left out; only the bytes can settle sameness.
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
           changed == other.changed;
}

bool WriteTextFile(std::string_view path, std::string_view text)
{
    return SaveText(path, text, nullptr, nullptr, nullptr) == ReplaceOutcome::Replaced;
}

ReplaceOutcome ReplaceTextFile(std::string_view path, std::string_view text, const FileSnapshot& asRead,
                               const BytesAsRead& bytesAsRead, FileSnapshot& written)
{
    return SaveText(path, text, &asRead, &bytesAsRead, &written);
}

}  // namespace bootwell
