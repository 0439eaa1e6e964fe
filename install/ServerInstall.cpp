#include "install/ServerInstall.h"

#include "path/FilePath.h"

#include "install/InstallPaths.h"
#include "install/ServerRegistry.h"
#include "net/HostResolver.h"
#include "store/tables/DomainTable.h"

namespace bootwell {

namespace {

constexpr std::string_view ProgPathValue = "ProgPath";
constexpr std::string_view LanguageValue = "Language";

template <typename Result, typename... Args>
std::optional<Result> Ask(const std::function<std::optional<Result>(Args...)>& source, Args... args)
{
    if (!source) {
        return std::nullopt;
    }
    return source(args...);
}

// The wizard lives in the server's folder; the registry is only asked when
// the wizard cannot tell where it runs from.
std::string LocateInstallDir(const LocateSources& sources)
{
    const std::optional<std::string> executable = Ask(sources.ExecutablePath);
    if (executable && !executable->empty()) {
        // A name without a folder is taken as it stands, as the path was
        // always cut at its last separator.
        const bool bare = NameOf(*executable) == *executable;
        return WithTrailingSeparator(bare ? *executable : FolderOf(*executable));
    }
    std::string dir = ReadServerRegistryValue(sources.Registry, ProgPathValue);
    if (dir.empty()) {
        dir = InstallPaths::DefaultInstallDir;
    }
    return WithTrailingSeparator(std::move(dir));
}

std::string LocateLanguage(const LocateSources& sources)
{
    std::string language = ReadServerRegistryValue(sources.Registry, LanguageValue);
    if (language.empty()) {
        language = ServerInstall::DefaultLanguage;
    }
    return language;
}

// A host named by its address needs no look-up.
std::string LocateHostAddress(std::string_view hostName, const LocateSources& sources)
{
    std::optional<uint32_t> address = ParseDottedIpv4(hostName);
    if (!address) {
        address = Ask(sources.ResolveHost, hostName);
    }
    return DottedIpv4(address.value_or(0));
}

}  // namespace

LocateSources LocateSources::System()
{
    LocateSources sources;
    sources.ExecutablePath = InstallPaths::ExecutablePath;
    sources.HostName = LocalHostName;
    sources.ResolveHost = ResolveIpv4;
    sources.Registry = ServerRegistryLocation();
    return sources;
}

InstallContext ServerInstall::Locate(const LocateSources& sources)
{
    InstallContext context;
    context.InstallDir = LocateInstallDir(sources);
    context.HostName = Ask(sources.HostName).value_or(std::string(FallbackHostName));
    context.LanguageName = LocateLanguage(sources);
    context.HostAddress = LocateHostAddress(context.HostName, sources);
    context.Primary = PrimaryDomain(DomainTable(context.InstallDir).ReadPrimaryDomain());
    return context;
}

}  // namespace bootwell
