#pragma once

#include <optional>
#include <string_view>

namespace bootwell {

// An SMTP reply line's enhanced status code (RFC 3463), "5.7.1" in
// "554 5.7.1 Relay access denied": its class agrees with the reply code's
// first digit, or it is none.
struct EnhancedStatus {
    int Class = 0;
    int Subject = 0;
    int Detail = 0;

    static std::optional<EnhancedStatus> Of(std::string_view replyLine);
};

}  // namespace bootwell
