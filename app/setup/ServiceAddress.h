#pragma once

#include "net/Service.h"

#include <string>
#include <string_view>

namespace bootwell {

class SystemConfig;

// Where a service listens as system.cfg says it: its bind address, or the
// machine's own address where it listens on all of them, and its port, or
// the default one where none is set.
struct ServiceAddress {
    // False when system.cfg has no service table: then the defaults.
    bool SettingsRead = false;
    std::string Host;
    int Port = 0;
};

ServiceAddress ServiceAddressOf(const SystemConfig& systemConfig, const ServerService& service,
                                std::string_view hostAddress);

}  // namespace bootwell
