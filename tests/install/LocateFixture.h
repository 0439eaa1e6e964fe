#pragma once

#include "install/ServerInstall.h"
#include "net/HostResolver.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

inline uint32_t Ipv4(const char* dotted) { return ParseDottedIpv4(dotted).value_or(0); }

// Stand-ins for the machine, for ServerInstall::Locate: the executable's
// path, the host's name, the registry's location and a name service that
// knows only the names it is given, and remembers what it was asked.
class LocateFixture : public ::testing::Test {
protected:
    LocateSources Sources()
    {
        LocateSources sources;
        sources.ExecutablePath = [this] { return executable; };
        sources.HostName = [this] { return hostName; };
        sources.ResolveHost = [this](std::string_view name) -> std::optional<uint32_t> {
            lookedUp.emplace_back(name);
            const auto found = names.find(std::string(name));
            if (found == names.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        sources.Registry = registry;
        return sources;
    }

    InstallContext Locate() { return ServerInstall::Locate(Sources()); }

    ScratchFolder install;
    std::optional<std::string> executable = install.Dir() + "bootwell";
    std::optional<std::string> hostName = "mailhost";
    std::map<std::string, uint32_t> names = {{"mailhost", Ipv4("10.1.2.3")}};
    std::vector<std::string> lookedUp;
    // Nowhere, unless a test puts a registry there.
    std::string registry = install.PathOf("no-registry");
};

}  // namespace bootwell::test
