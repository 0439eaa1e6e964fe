#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bootwell {

// The name of the server's primary domain, whose mailboxes it keeps without
// their domain: empty when none is known. Locating the installation reads
// it, and a run hands back what it became (the first domain made becomes it).
class PrimaryDomain {
public:
    // As much of the name as the server keeps.
    static constexpr std::size_t MaxLength = 64;

    PrimaryDomain() = default;
    explicit PrimaryDomain(std::string_view name) : name_(name.substr(0, MaxLength)) {}

    const std::string& Name() const { return name_; }
    bool Empty() const { return name_.empty(); }
    // Whether the domain is known to be another than the primary one: never
    // while none is known. Names compare ignoring the case of ASCII letters.
    bool IsOther(std::string_view domain) const;

    friend bool operator==(const PrimaryDomain&, const PrimaryDomain&) = default;

private:
    std::string name_;
};

}  // namespace bootwell
