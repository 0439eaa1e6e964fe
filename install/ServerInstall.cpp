#include "install/ServerInstall.h"

#include "path/FilePath.h"

#include <algorithm>

#include "install/InstallPaths.h"
#include "install/ServerRegistry.h"
#include "net/HostResolver.h"
#include "store/files/PlatformFile.h"
#include "store/files/ServerFileNames.h"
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

// A folder where the server is: one of its files is there.
bool HoldsServerFiles(const std::string& folder)
{
    return std::any_of(ServerFileNames.begin(), ServerFileNames.end(),
                       [&folder](std::string_view file) { return FileExists(PathIn(folder, file)); });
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

// A wizard copied into the server's folder (the Windows zip, a copy
// layout, the demo) works on the folder it lies in; one installed apart
// from the server, as the packages install it, asks the server's registry.
InstallPlace ServerInstall::Find(const LocateSources& sources)
{
    if (sources.Named && !sources.Named->empty()) {
        return {WithTrailingSeparator(*sources.Named), InstallFound::Named};
    }
    const std::optional<std::string> executable = Ask(sources.ExecutablePath);
    if (executable && !executable->empty()) {
        // A name without a folder is taken as it stands, as the path was
        // always cut at its last separator.
        const bool bare = NameOf(*executable) == *executable;
        std::string folder = WithTrailingSeparator(bare ? *executable : FolderOf(*executable));
        if (HoldsServerFiles(folder)) {
            return {std::move(folder), InstallFound::Executable};
        }
    }
    if (std::string dir = ReadServerRegistryValue(sources.Registry, ProgPathValue); !dir.empty()) {
        return {WithTrailingSeparator(std::move(dir)), InstallFound::Registry};
    }
    return {WithTrailingSeparator(std::string(InstallPaths::DefaultInstallDir)), InstallFound::Default};
}

InstallContext ServerInstall::Locate(const LocateSources& sources) { return LocateAt(Find(sources), sources); }

InstallContext ServerInstall::LocateAt(const InstallPlace& place, const LocateSources& sources)
{
    InstallContext context;
    context.InstallDir = place.Dir;
    context.Found = place.Found;
    context.HostName = Ask(sources.HostName).value_or(std::string(FallbackHostName));
    context.LanguageName = LocateLanguage(sources);
    context.HostAddress = LocateHostAddress(context.HostName, sources);
    context.Primary = PrimaryDomain(DomainTable(context.InstallDir).ReadPrimaryDomain());
    return context;
}

}  // namespace bootwell
