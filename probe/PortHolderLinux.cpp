#include "probe/PortHolder.h"

#include "text/AsciiText.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace bootwell {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view ListenState = "0A";
// The kernel's socket tables; an IPv6 listener on any address takes the
// IPv4 port too.
constexpr const char* SocketTables[] = {"/proc/net/tcp", "/proc/net/tcp6"};

// The inodes of the sockets that listen on the port, from lines such as
//   0: 0100007F:0019 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 12345 ...
std::set<std::string> ListeningInodes(uint16_t port)
{
    std::set<std::string> inodes;
    for (const char* table : SocketTables) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                  inode)) {
                continue;
            }
            const auto colon = local.rfind(':');
            if (state != ListenState || colon == std::string::npos) {
                continue;
            }
            unsigned long localPort = 0;
            std::istringstream(local.substr(colon + 1)) >> std::hex >> localPort;
            if (localPort == port && inode != "0") {
                inodes.insert("socket:[" + inode + "]");
            }
        }
    }
    return inodes;
}

bool IsProcessId(const std::string& name) { return IsAsciiDigits(name); }

// Whether one of the process's descriptors is one of the sockets. The
// descriptors of another user's processes stay hidden unless we are root.
bool HoldsOneOf(const fs::path& process, const std::set<std::string>& sockets)
{
    std::error_code error;
    for (fs::directory_iterator fd(process / "fd", error), end; !error && fd != end; fd.increment(error)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(fd->path(), linkError);
        if (!linkError && sockets.contains(target.string())) {
            return true;
        }
    }
    return false;
}

std::string ProcessName(const fs::path& process)
{
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

std::optional<PortHolder> FindPortHolder(uint16_t port)
{
    const std::set<std::string> sockets = ListeningInodes(port);
    if (sockets.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::string pid = entry->path().filename().string();
        if (IsProcessId(pid) && HoldsOneOf(entry->path(), sockets)) {
            return PortHolder{ProcessName(entry->path()), std::stol(pid)};
        }
    }
    return std::nullopt;
}

}  // namespace bootwell
