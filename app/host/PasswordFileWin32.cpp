#include "app/host/PasswordFile.h"

#include "app/host/win32/AccessListReaders.h"
#include "store/files/FileProblem.h"
#include "wide/win32/WideText.h"

#include <windows.h>

#include <aclapi.h>

#include <array>

namespace bootwell {

namespace {

// Every other account of the machine is in these groups: an access list
// that lets one of them read the file lets those accounts read it.
struct OpenGroup {
    WELL_KNOWN_SID_TYPE Type;
    const char* Name;
};
constexpr std::array<OpenGroup, 3> OpenGroups{{
    {WinWorldSid, "Everyone"},
    {WinBuiltinUsersSid, "Users"},
    {WinAuthenticatedUserSid, "Authenticated Users"},
}};

// What an entry must grant, or deny, to decide whether the file's data may
// be read; generic rights stand in an inherited entry as they were given.
constexpr ACCESS_MASK ReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

class SecurityDescriptor {
public:
    SecurityDescriptor() = default;
    ~SecurityDescriptor() { LocalFree(descriptor_); }
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

    PSECURITY_DESCRIPTOR* Out() { return &descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

PasswordFileRead Refused(PasswordFileProblem problem, std::string detail = {})
{
    return {problem, std::move(detail), {}};
}

PasswordFileRead SystemRefusal(DWORD error)
{
    return Refused(PasswordFileProblem::Unreadable,
                   FileProblem(FileError::Other, static_cast<int>(error)).SystemMessage());
}

// The group of OpenGroups the entry speaks of, or nullptr.
const OpenGroup* GroupOf(PSID sid)
{
    for (const OpenGroup& group : OpenGroups) {
        std::array<BYTE, SECURITY_MAX_SID_SIZE> wellKnown{};
        DWORD size = static_cast<DWORD>(wellKnown.size());
        if (CreateWellKnownSid(group.Type, nullptr, wellKnown.data(), &size) && EqualSid(sid, wellKnown.data())) {
            return &group;
        }
    }
    return nullptr;
}

}  // namespace

const char* GroupThatMayRead(const ACL* acl)
{
    // No access list at all lets everyone do everything.
    if (acl == nullptr) {
        return OpenGroups[0].Name;
    }
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(acl), i, &entry)) {
            continue;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // An entry only for what is made in a folder says nothing of the file.
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) {
            continue;
        }
        const bool allows = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
        if (!allows && header->AceType != ACCESS_DENIED_ACE_TYPE) {
            continue;
        }
        // Both kinds of entry begin alike: the header, the mask, the SID.
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((ace->Mask & ReadRights) == 0) {
            continue;
        }
        const OpenGroup* group = GroupOf(const_cast<DWORD*>(&ace->SidStart));
        if (group != nullptr) {
            return allows ? group->Name : nullptr;
        }
    }
    return nullptr;
}

PasswordFileRead PasswordFile::ReadOwn(const std::string& path, std::size_t limit, std::string& content)
{
    // The path arrived in UTF-8, as every argument does.
    const FileHandle file(CreateFileW(SystemPath(path).c_str(), GENERIC_READ | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        return SystemRefusal(GetLastError());
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return Refused(PasswordFileProblem::NotRegular);
    }
    // The file opened is the one judged, whatever the path names meanwhile.
    SecurityDescriptor descriptor;
    PACL acl = nullptr;
    const DWORD error = GetSecurityInfo(file.Get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                        nullptr, descriptor.Out());
    if (error != ERROR_SUCCESS) {
        return SystemRefusal(error);
    }
    if (const char* open = GroupThatMayRead(acl)) {
        return Refused(PasswordFileProblem::AccessListOpen, open);
    }
    content.assign(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        DWORD count = 0;
        if (!ReadFile(file.Get(), content.data() + filled, static_cast<DWORD>(limit - filled), &count, nullptr)) {
            content.clear();
            return SystemRefusal(GetLastError());
        }
        if (count == 0) {
            break;
        }
        filled += count;
    }
    content.resize(filled);
    return {};
}

}  // namespace bootwell
