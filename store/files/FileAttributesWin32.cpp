#include "store/files/FileAttributes.h"

#include "store/files/PlatformFile.h"
#include "store/files/win32/FileCalls.h"
#include "wide/win32/WideText.h"

#include <aclapi.h>

#include <memory>
#include <string>

namespace bootwell {

using namespace win32_files;

// ReplaceFileW gives the new file the old one's attributes and security.
struct FileAttributes::State {};

FileAttributes::FileAttributes() = default;
FileAttributes::~FileAttributes() = default;
FileAttributes::FileAttributes(FileAttributes&& other) noexcept = default;
FileAttributes& FileAttributes::operator=(FileAttributes&& other) noexcept = default;

FileProblem FileAttributes::ReadFrom(const PlatformFile& /*file*/) { return {}; }

FileProblem FileAttributes::GiveTo(const PlatformFile& /*file*/) const { return {}; }

// ReplaceFileW keeps them; whether the folder lets this account add the
// temporary file would take the folder's access list evaluated against the
// account's token, which only the save itself settles.
FileProblem FileAttributes::ProveGivable(const PlatformFolder& /*folder*/) const { return {}; }

// The copy is made in another folder, whose access list it would take: it
// gets the original's own instead, as it stands. (Its owner stays this
// account: giving another owner takes a privilege a setup need not hold.)
FileProblem GuardCopy(const PlatformFile& original, const PlatformFile& /*copy*/, const std::string& copyPath)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(Handle(original), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        return {FileError::AccessNotKept, static_cast<int>(error)};
    }
    const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);
    if (!SetFileSecurityW(SystemPath(copyPath).c_str(), DACL_SECURITY_INFORMATION, descriptor)) {
        return {FileError::AccessNotKept, static_cast<int>(GetLastError())};
    }
    return {};
}

}  // namespace bootwell
