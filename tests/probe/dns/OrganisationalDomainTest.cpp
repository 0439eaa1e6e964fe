// The organisational domain of DMARC, from the Public Suffix List built into
// libpsl: both builds carry the same list, so both give these answers.
#include "probe/dns/OrganisationalDomain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bootwell {
namespace {

TEST(OrganisationalDomain, IsTheNameRegisteredUnderAPublicSuffix)
{
    const struct {
        const char* name;
        std::optional<std::string> organisational;
    } cases[] = {
        {"sub.good.test", "good.test"},
        {"good.test", "good.test"},
        {"a.b.example.co.uk", "example.co.uk"},
        {"example.co.uk", "example.co.uk"},
        {"MAIL.Example.COM.", "example.com"},
        {"mail.xn--bcher-kva.example", "xn--bcher-kva.example"},
        // A public suffix registers nothing under itself.
        {"co.uk", std::nullopt},
        {"com", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrganisationalDomain(c.name), c.organisational) << c.name;
    }
}

}  // namespace
}  // namespace bootwell
