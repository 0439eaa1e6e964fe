#include "ServerInstall.h"

#include "probe/HostResolver.h"
#include "store/DomainTable.h"
#include "store/PrimaryDomain.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include "store/ProfileFile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#endif

#include <array>
#include <vector>

namespace bootwell {

namespace {

constexpr std::string_view ProgPathValue = "ProgPath";
constexpr std::string_view LanguageValue = "Language";
constexpr std::string_view NoAddress = "0.0.0.0";

template <typename Result, typename... Args>
std::optional<Result> Ask(const std::function<std::optional<Result>(Args...)>& source, Args... args)
{
    if (!source) {
        return std::nullopt;
    }
    return source(args...);
}

// The folder holding the file, with its trailing separator kept, so that a
// file in the root yields the root itself. A name without a separator is
// taken as it stands.
std::string DirectoryOf(std::string_view path)
{
    const std::size_t last = path.rfind(ServerInstall::Separator);
    if (last == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(path.substr(0, last + 1));
}

std::string WithTrailingSeparator(std::string dir)
{
    if (!dir.empty() && dir.back() != ServerInstall::Separator) {
        dir += ServerInstall::Separator;
    }
    return dir;
}

// The wizard lives in the server's folder; the registry is only asked when
// the wizard cannot tell where it runs from.
std::string LocateInstallDir(const LocateSources& sources)
{
    const std::optional<std::string> executable = Ask(sources.executablePath);
    if (executable && !executable->empty()) {
        return WithTrailingSeparator(DirectoryOf(*executable));
    }
    std::string dir = ReadServerRegistryValue(ServerInstall::RegistryKey, ProgPathValue, sources.registryFile);
    if (dir.empty()) {
        dir = ServerInstall::DefaultInstallDir;
    }
    return WithTrailingSeparator(std::move(dir));
}

std::string LocateLanguage(const LocateSources& sources)
{
    std::string language = ReadServerRegistryValue(ServerInstall::RegistryKey, LanguageValue, sources.registryFile);
    if (language.empty()) {
        language = ServerInstall::DefaultLanguage;
    }
    return language;
}

std::optional<uint32_t> ParseDottedIpv4(std::string_view text)
{
    in_addr address{};
    if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1) {
        return std::nullopt;
    }
    return address.s_addr;
}

std::string DottedIpv4(uint32_t networkOrder)
{
    in_addr address{};
    address.s_addr = networkOrder;
    std::array<char, INET_ADDRSTRLEN> text{};
    if (inet_ntop(AF_INET, &address, text.data(), text.size()) == nullptr) {
        return std::string(NoAddress);
    }
    return text.data();
}

// A host named by its address needs no look-up.
std::string LocateHostAddress(std::string_view hostName, const LocateSources& sources)
{
    std::optional<uint32_t> address = ParseDottedIpv4(hostName);
    if (!address) {
        address = Ask(sources.resolveIpv4, hostName);
    }
    return DottedIpv4(address.value_or(0));
}

std::optional<std::string> SystemHostName()
{
    constexpr int BufferLength = 256;
    std::array<char, BufferLength> name{};
    if (gethostname(name.data(), BufferLength - 1) != 0) {
        return std::nullopt;
    }
    return std::string(name.data());
}

#ifdef _WIN32

constexpr DWORD LongestWindowsPath = 32768;

std::optional<std::string> SystemExecutablePath()
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
        if (length == 0) {
            return std::nullopt;
        }
        // A full buffer means the name was cut: try again with more room.
        if (length < size) {
            return std::string(buffer.data(), length);
        }
        if (size >= LongestWindowsPath) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(size) * 2);
    }
}

class RegistryKeyHandle {
public:
    explicit RegistryKeyHandle(HKEY key) : key_(key) {}
    ~RegistryKeyHandle() { RegCloseKey(key_); }

    RegistryKeyHandle(const RegistryKeyHandle&) = delete;
    RegistryKeyHandle& operator=(const RegistryKeyHandle&) = delete;

    HKEY Get() const { return key_; }

private:
    HKEY key_;
};

#else

constexpr std::string_view OwnExecutableLink = "/proc/self/exe";

std::optional<std::string> SystemExecutablePath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink(OwnExecutableLink, error);
    if (error || path.empty()) {
        return std::nullopt;
    }
    return path.string();
}

#endif

}  // namespace

LocateSources LocateSources::System()
{
    LocateSources sources;
    sources.executablePath = SystemExecutablePath;
    sources.hostName = SystemHostName;
    sources.resolveIpv4 = ResolveIpv4;
#ifndef _WIN32
    sources.registryFile = ServerInstall::DefaultRegistryFile;
#endif
    return sources;
}

InstallContext ServerInstall::Locate(const LocateSources& sources)
{
    InstallContext context;
    context.InstallDir = LocateInstallDir(sources);
    context.HostName = Ask(sources.hostName).value_or(std::string(FallbackHostName));
    context.LanguageName = LocateLanguage(sources);
    context.HostAddress = LocateHostAddress(context.HostName, sources);
    PrimaryDomain::Set(DomainTable(context.InstallDir).ReadPrimaryDomain());
    return context;
}

std::string ReadServerRegistryValue(std::string_view keyPath, std::string_view valueName,
                                    std::string_view registryFile)
{
#ifdef _WIN32
    (void)registryFile;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, std::string(keyPath).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return {};
    }
    const RegistryKeyHandle key(opened);
    const std::string name(valueName);
    DWORD size = 0;
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return {};
    }
    // One byte more than asked for stays zero, so a value stored without
    // its terminator still ends.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return std::string(buffer.data());
#else
    // Values are paths and names; a path cut short would be a wrong path.
    return ReadProfileString(registryFile, keyPath, valueName, {}, std::numeric_limits<std::size_t>::max());
#endif
}

}  // namespace bootwell
