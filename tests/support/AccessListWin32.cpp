#include "tests/support/AccessList.h"

#include "wide/win32/WideText.h"

#include <windows.h>

#include <sddl.h>

namespace bootwell::test {

std::string AccessListOf(const std::string& path)
{
    const std::wstring named = SystemPath(path);
    DWORD size = 0;
    GetFileSecurityW(named.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::string descriptor(size, '\0');
    if (!GetFileSecurityW(named.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) {
        return "(unreadable)";
    }
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return "(unreadable)";
    }
    std::string list(text);
    LocalFree(text);
    return list;
}

bool SetAccessList(const std::string& path, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    const bool set = SetFileSecurityW(SystemPath(path).c_str(), DACL_SECURITY_INFORMATION, descriptor) != FALSE;
    LocalFree(descriptor);
    return set;
}

}  // namespace bootwell::test
