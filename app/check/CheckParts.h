#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// What a check may be limited to (--only), so that each can be a service of
// its own in monitoring, with its own state and notifications: a DNS
// warning that stays then keeps no slow service from being told.
enum class CheckPart { Services, SignIns, Certificate, Dns, Relay, Delivery };

struct CheckPartName {
    CheckPart Part;
    // As --only takes it, and the JSON's "parts" gives it.
    std::string_view Name;
};

inline constexpr std::array<CheckPartName, 6> CheckPartNames{{
    {CheckPart::Services, "services"},
    {CheckPart::SignIns, "sign-ins"},
    {CheckPart::Certificate, "certificate"},
    {CheckPart::Dns, "dns"},
    {CheckPart::Relay, "relay"},
    {CheckPart::Delivery, "delivery"},
}};

std::string_view PartName(CheckPart part);

// A set of parts.
class CheckParts {
public:
    CheckParts() = default;

    // --only's value: names of CheckPartNames apart by commas, each once.
    // Nothing where it is anything else.
    static std::optional<CheckParts> Parse(std::string_view text);

    bool Has(CheckPart part) const { return (bits_ & Bit(part)) != 0; }
    CheckParts& Add(CheckPart part);
    // The parts' names in CheckPartNames' order, apart by commas.
    std::string Text() const;

    bool operator==(const CheckParts&) const = default;

private:
    static unsigned Bit(CheckPart part) { return 1U << static_cast<unsigned>(part); }

    unsigned bits_ = 0;
};

// Whether a check limited to `only` (nothing: not limited) takes the part.
bool Includes(const std::optional<CheckParts>& only, CheckPart part);

}  // namespace bootwell
