#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The stand-in's mail, in memory: what its SMTP took for each mailbox,
// until its POP3 deletes it. Shared by the connections of both services.
class Maildrops {
public:
    // Keyed by the POP3 login: "name" in the primary domain, "name@domain"
    // in another, letters folded.
    void Deliver(std::string_view login, std::string message);
    // A session's view of the maildrop, fixed at sign-in as RFC 1939 has it.
    std::vector<std::string> Open(std::string_view login) const;
    // Removes these of the messages Open gave (by their place in it),
    // as the session's QUIT does.
    void Remove(std::string_view login, const std::vector<std::string>& opened, const std::vector<bool>& deleted);

private:
    static std::string Key(std::string_view login);

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> drops_;
};

}  // namespace bootwell
