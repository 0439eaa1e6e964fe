#include "probe/PortHolder.h"

#include "wide/win32/WideText.h"

// winsock2.h must come before windows.h, and iphlpapi.h after both.
#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <string>
#include <vector>

namespace bootwell {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ProcessHandle = std::unique_ptr<void, HandleCloser>;

// The listeners of one address family, each row holding its owner's id.
std::vector<char> ListenerTable(ULONG family)
{
    DWORD size = 0;
    std::vector<char> table;
    // The table may grow between asking its size and fetching it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD result = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, family,
                                                 TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (result == NO_ERROR) {
            return table;
        }
        if (result != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
        table.assign(size, 0);
    }
    return {};
}

template <typename Table>
std::optional<DWORD> OwnerIn(const std::vector<char>& bytes, uint16_t port)
{
    if (bytes.size() < sizeof(Table)) {
        return std::nullopt;
    }
    const auto* table = reinterpret_cast<const Table*>(bytes.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        // The port sits in network byte order in the low 16 bits.
        if (ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port) {
            return table->table[i].dwOwningPid;
        }
    }
    return std::nullopt;
}

// The image's file name without its folder; nothing when the process is
// hidden from us (another user's, or a protected one).
std::optional<std::string> ImageName(DWORD pid)
{
    const ProcessHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) {
        return std::nullopt;
    }
    // Any length a path may have; the name in UTF-8, as every text is shown.
    std::wstring path(32768, L'\0');
    auto length = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &length)) {
        return std::nullopt;
    }
    path.resize(length);
    return Utf8FromWide(std::wstring_view(path).substr(path.find_last_of(L"\\/") + 1));
}

}  // namespace

std::optional<PortHolder> FindPortHolder(uint16_t port)
{
    std::optional<DWORD> pid = OwnerIn<MIB_TCPTABLE_OWNER_PID>(ListenerTable(AF_INET), port);
    if (!pid) {
        pid = OwnerIn<MIB_TCP6TABLE_OWNER_PID>(ListenerTable(AF_INET6), port);
    }
    // Owner 0 means the system did not say (Wine says so for every socket).
    if (!pid || *pid == 0) {
        return std::nullopt;
    }
    const std::optional<std::string> name = ImageName(*pid);
    if (!name) {
        return std::nullopt;
    }
    return PortHolder{*name, static_cast<long>(*pid)};
}

}  // namespace bootwell
