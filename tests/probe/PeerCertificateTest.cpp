// Whom a certificate is for, as a mail client that asked for a host name
// takes it.
#include "probe/PeerCertificate.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

TEST(PeerCertificate, IsForAHostByItsNameOrAWildcardOfItsFirstLabel)
{
    const struct {
        const char* name;
        const char* host;
        bool isFor;
    } cases[] = {
        {"mail.example.com", "mail.example.com", true},
        {"MAIL.Example.com", "mail.example.COM", true},
        {"mail.example.com.", "mail.example.com", true},
        {"mail.example.com", "mail.example.com.", true},
        {"*.example.com", "mail.example.com", true},
        {"*.example.com", "example.com", false},
        {"*.example.com", "a.mail.example.com", false},
        {"*.example.com", ".example.com", false},
        {"*.com", "example.com", false},
        {"m*.example.com", "mail.example.com", false},
        {"mail.example.com", "mail.example.com.evil.net", false},
        {"mail.example.com", "smtp.example.com", false},
        {"localhost", "mail.example.com", false},
        {"mail.example.com", "", false},
    };
    for (const auto& c : cases) {
        PeerCertificate certificate;
        certificate.AddName(c.name);
        EXPECT_EQ(certificate.IsFor(c.host), c.isFor) << c.name << " for " << c.host;
    }
}

// Names no client could have asked for, and more than any server shows,
// are left out.
TEST(PeerCertificate, TakesPrintableNamesWithinItsBounds)
{
    PeerCertificate certificate;
    certificate.AddName("");
    certificate.AddName(std::string("mail.example.com\0.evil.net", 26));
    certificate.AddName("mail example.com");
    certificate.AddName(std::string(PeerCertificate::LongestName + 1, 'a'));
    EXPECT_TRUE(certificate.Names.empty());
    EXPECT_FALSE(certificate.IsFor("mail.example.com"));
    for (std::size_t i = 0; i <= PeerCertificate::MostNames; ++i) {
        certificate.AddName("host" + std::to_string(i) + ".example.com");
    }
    EXPECT_EQ(certificate.Names.size(), PeerCertificate::MostNames);
}

}  // namespace
}  // namespace bootwell
