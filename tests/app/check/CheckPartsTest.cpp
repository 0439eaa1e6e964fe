// bootwell --check --only: each part alone, as a service of its own in
// monitoring, says only what it found, in every form; a part that lacks
// what it needs is UNKNOWN, saying why.
#include "tests/app/check/CheckFixture.h"

#include "tools/loopback/DnsStub.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace bootwell {
namespace {

using test::CheckFixture;
using test::CheckPassword;

class CheckParts_ : public CheckFixture {
protected:
    static bool AnyStartsWith(const std::vector<std::string>& lines, std::string_view start)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [start](const std::string& line) { return line.starts_with(start); });
    }

    static std::vector<std::string> PerformanceLabels(const test::PluginReading& reading)
    {
        std::vector<std::string> labels;
        for (const test::PerformanceValue& value : reading.Performance) {
            labels.push_back(value.Label);
        }
        return labels;
    }
};

DnsZone Zone()
{
    return DnsZone({
        {"mail.example.com", DnsZone::A, "192.0.2.2"},
        {"example.com", DnsZone::Mx, "10 mail.example.com"},
        {"example.com", DnsZone::Txt, "v=spf1 a:mail.example.com -all"},
        {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=reject"},
        {"2.2.0.192.in-addr.arpa", DnsZone::Ptr, "mail.example.com"},
    });
}

TEST_F(CheckParts_, EachPartAloneSaysOnlyWhatItFound)
{
    Serve();
    DnsStub stub(Zone());
    ASSERT_TRUE(stub.Listening()) << stub.Error();
    const struct {
        std::string parts;
        bool mailbox;
        std::string headline;
        std::vector<std::string> lines;
        std::vector<std::string> performance;
    } cases[] = {
        {"services",
         false,
         "4 services up, max ",
         {"[OK] SMTP ", "[OK] POP3 ", "[OK] ADMIN ", "[OK] HTTP "},
         {"smtp", "pop3", "admin", "http"}},
        {"certificate", false, "cert 36", {"[OK] ADMIN 127.0.0.1:"}, {"admin_cert_days"}},
        {"sign-ins", true, "2 sign-ins OK", {"[OK] POP3 ", "[OK] SMTP "}, {}},
        {"relay", false, "relay closed", {"[OK] SMTP "}, {}},
        {"dns", true, "DNS OK", {"[OK] DNS for example.com: MX: "}, {}},
        {"certificate,dns", true, "cert 36", {"[OK] ADMIN ", "[OK] DNS for example.com: MX: "}, {"admin_cert_days"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts);
        options = CheckOptions();
        options.TimeoutSeconds = CheckTimeout;
        options.Only = CheckParts::Parse(c.parts);
        if (c.mailbox) {
            options.Mailbox = "admin";
            options.Domain = "example.com";
            options.DnsServer = DnsServerAddress::Parse(stub.Address()).Server;
        }

        const Checked checked = Check(std::string(CheckPassword) + "\n");

        EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
        EXPECT_TRUE(checked.Reading.Summary.starts_with(c.headline)) << checked.Reading.Summary;
        // The lines of DNS are as many as its findings: the first of each
        // kind is enough here.
        std::vector<std::string> lines = checked.Reading.Lines;
        if (c.parts.find("dns") != std::string::npos) {
            std::erase_if(lines, [](const std::string& line) {
                return line.starts_with("[OK] DNS") && !line.starts_with("[OK] DNS for example.com: MX: ");
            });
        }
        ASSERT_EQ(lines.size(), c.lines.size()) << checked.Out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with(c.lines[i])) << lines[i];
        }
        EXPECT_EQ(PerformanceLabels(checked.Reading), c.performance) << checked.Out;
        // Without figures the first line has no bar at all.
        EXPECT_EQ(checked.Out.find('|') != std::string::npos, !c.performance.empty()) << checked.Out;
    }
}

// What a part lacks makes it UNKNOWN, with the reason in its line; a
// service that is down is the services part's to say, not the others'.
TEST_F(CheckParts_, APartWithoutWhatItNeedsIsUnknownSayingWhy)
{
    const struct {
        std::string what;
        Services services;
        std::string parts;
        bool mailbox;
        bool noDns;
        int exitCode;
        std::string headline;
        std::string line;
    } cases[] = {
        {"sign-ins without a mailbox", Services(), "sign-ins", false, false, 3, "sign-ins not judged",
         "[UNKNOWN] no sign-in: no mailbox given (--mailbox and --domain)"},
        {"DNS without a domain", Services(), "dns", false, false, 3, "dns not judged",
         "[UNKNOWN] no DNS questions: no domain given (--domain)"},
        {"DNS turned off", Services(), "dns", true, true, 3, "dns not judged",
         "[UNKNOWN] no DNS questions: --no-dns asks none"},
        {"delivery without --round-trip", Services(), "delivery", true, true, 3, "delivery not judged",
         "[UNKNOWN] no delivery test: a message is sent to the mailbox only with --round-trip and --mailbox"},
        {"the certificate of a silent admin service", Services().Without("admin"), "certificate", false, false, 3,
         "certificate not judged", "[UNKNOWN] no certificate to judge: ADMIN 127.0.0.1:"},
        {"the relay where system.cfg lets it", Services().WithoutSmtpAuthentication(), "relay", false, false, 3,
         "relay not judged", "[UNKNOWN] no relay test at SMTP 127.0.0.1:"},
        {"services down outweigh the certificate's reason", Services().Without("admin"), "services,certificate", false,
         false, 2, "1/4 services down, certificate not judged", "[CRITICAL] ADMIN 127.0.0.1:"},
        {"a part that has what it needs passes beside one that lacks it", Services(), "services,sign-ins", false, false,
         3, "sign-ins not judged", "[OK] SMTP 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.services);
        options = CheckOptions();
        options.TimeoutSeconds = CheckTimeout;
        options.Only = CheckParts::Parse(c.parts);
        options.NoDns = c.noDns;
        if (c.mailbox) {
            options.Mailbox = "admin";
            options.Domain = "example.com";
        }

        const Checked checked = Check(std::string(CheckPassword) + "\n");

        EXPECT_EQ(checked.ExitCode, c.exitCode) << checked.Out;
        EXPECT_TRUE(checked.Reading.Summary.starts_with(c.headline)) << checked.Reading.Summary;
        EXPECT_TRUE(AnyStartsWith(checked.Reading.Lines, c.line)) << checked.Out;
    }
}

// The JSON says which parts it speaks of and which it could not judge; the
// Prometheus figures are the part's alone, an untold part a finding of its
// own, so that an alert on it does not resolve.
TEST_F(CheckParts_, JsonAndPrometheusCarryThePartAlone)
{
    Serve(Services().WithoutSmtpAuthentication());
    options.Only = CheckParts::Parse("certificate,relay");

    options.Format = CheckFormat::Json;
    const Checked json = Check();
    EXPECT_EQ(json.ExitCode, 3) << json.Out;
    const nlohmann::json object = nlohmann::json::parse(json.Out);
    EXPECT_EQ(object["parts"], nlohmann::json::parse(R"(["certificate", "relay"])"));
    EXPECT_EQ(object["services"].size(), 0u);
    EXPECT_EQ(object["signIn"].size(), 0u);
    EXPECT_TRUE(object["dns"].is_null());
    EXPECT_EQ(object["certificate"]["state"], "OK");
    ASSERT_EQ(object["untold"].size(), 1u);
    EXPECT_EQ(object["untold"][0]["part"], "relay");
    EXPECT_EQ(object["untold"][0]["state"], "UNKNOWN");

    options.Format = CheckFormat::Prometheus;
    const Checked prometheus = Check();
    EXPECT_EQ(prometheus.ExitCode, 3) << prometheus.Out;
    EXPECT_NE(prometheus.Out.find("\nbellwick_check_state 3\n"), std::string::npos) << prometheus.Out;
    EXPECT_EQ(prometheus.Out.find("bellwick_service_up"), std::string::npos) << prometheus.Out;
    EXPECT_NE(prometheus.Out.find("bellwick_admin_cert_expiry_timestamp_seconds "), std::string::npos)
        << prometheus.Out;
    EXPECT_NE(prometheus.Out.find("bellwick_finding_state{part=\"relay\",name=\"smtp\",reason=\"not-judged\"} 3\n"),
              std::string::npos)
        << prometheus.Out;

    // The whole check, as before, speaks of every part and untells none.
    options.Only.reset();
    options.Format = CheckFormat::Json;
    const nlohmann::json whole = nlohmann::json::parse(Check().Out);
    EXPECT_EQ(whole["parts"].size(), CheckPartNames.size());
    EXPECT_EQ(whole["untold"].size(), 0u);
    EXPECT_EQ(whole["services"].size(), 4u);
}

// A part that signs in nowhere asks for no password, though the mailbox is
// given to each part alike; and a sign-in alone leaves the certificate out.
TEST_F(CheckParts_, APartThatSignsInNowhereReadsNoPassword)
{
    Serve();
    WithMailbox();
    options.Only = CheckParts::Parse("services");

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
    EXPECT_EQ(checked.Reading.Lines.size(), 4u) << checked.Out;
    EXPECT_FALSE(
        AnyStartsWith(checked.Reading.Lines, "[OK] POP3 127.0.0.1:" + std::to_string(PortOf("pop3")) + ": signed in"));
}

}  // namespace
}  // namespace bootwell
