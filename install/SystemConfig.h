#pragma once

#include "store/files/FileSaves.h"
#include "store/files/ServerFileNames.h"
#include "store/tables/ConfigFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// Where one of the server's services listens.
struct ServiceEndpoint {
    std::string BindAddress = "0.0.0.0";  // at most 64 characters
    int32_t Port = 0;                     // 0: not configured
};

// The server's global settings in "system.cfg". Each call reads the file
// anew, through `saves`, and keeps nothing.
class SystemConfig {
public:
    static constexpr std::string_view FileName = SystemFileName;

    explicit SystemConfig(std::string_view installDir, FileSaves& saves = FileSaves::Direct());

    // Always overwrites the endpoint; false when the file has no service
    // table (the endpoint then holds "0.0.0.0" and 0).
    bool ReadServiceEndpoint(std::string_view serviceName, ServiceEndpoint& endpoint) const;
    // Sets sendauth and, when given, bouncemailaddress in smtpoption/option.
    // Not saved where a value could not be set, even in a file rewritten.
    TableChange SetSmtpAuthentication(int requireAuthentication, std::optional<std::string_view> bounceAddress) const;
    // Whether the file requires SMTP authentication as it stands: its
    // sendauth is not 0. Nothing when the file cannot be read or holds no
    // sendauth.
    std::optional<bool> ReadSmtpAuthentication() const;
    // The bounce address as the file holds it ("" where the field is
    // empty); nothing when the file cannot be read or holds no such field.
    std::optional<std::string> ReadBounceAddress() const;

private:
    std::string path_;
    FileSaves* saves_;
};

}  // namespace bootwell
