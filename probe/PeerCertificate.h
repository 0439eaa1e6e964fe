#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// What the certificate a peer showed in its handshake says of itself, read
// and never trusted: monitoring asks when it is valid and for which names.
struct PeerCertificate {
    // A certificate names at most this many, of at most this many bytes each:
    // more is no server's, and is left out.
    static constexpr std::size_t MostNames = 100;
    static constexpr std::size_t LongestName = 253;

    // The first and the last moment it is valid, in seconds since 1970 (UTC).
    std::int64_t ValidFrom = 0;
    std::int64_t ValidUntil = 0;
    // The DNS names of its subject alternative names, as written ("*.example.com"
    // too); where it has none, its subject's common name, as clients still take
    // it. Only printable ASCII: a name with other bytes is none a mail client
    // could have asked for.
    std::vector<std::string> Names;

    // Takes a name as the certificate gives it, where it is one (see Names)
    // and there is room.
    void AddName(std::string_view name);
    // Whether a client that asked for this host name would take it: one of its
    // names is the host's, letters in either case, or a wildcard that stands
    // for the host's first label alone ("*.example.com" for
    // "mail.example.com", not for "example.com" nor "a.mail.example.com").
    bool IsFor(std::string_view host) const;

    bool operator==(const PeerCertificate&) const = default;
};

}  // namespace bootwell
