/*
 * Builds record files in memory as strings: mailboxes with aliases and groups, domains, and
 * service settings. Each builder sizes a Writer up front and appends lines and fields in document
 * order, ending every line with CR LF. Mailbox, alias and group entries share the numbering behind
 * MailboxName and StoredDomain, so an entry numbered n refers to the mailbox of that number.
 */
#include "bench/ServerFileText.h"

#include <array>
#include <string_view>

namespace bootwell::bench {

namespace {

constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
constexpr int64_t DomainsForMailboxes = 10'000;
// One alias and group for this many mailboxes.
constexpr int64_t MailboxesPerAlias = 100;
constexpr int64_t MailboxesPerGroup = 1000;

// Collects the text in one string. Take moves that string out, so it is meant to be called once,
// at the end.
class Writer {
public:
    explicit Writer(std::size_t expected) { text_.reserve(expected); }

    Writer& Line(std::string_view markup)
    {
        text_ += markup;
        text_ += "\r\n";
        return *this;
    }

    // <name>value</name>, or <name/> for an empty value.
    Writer& Field(std::string_view name, std::string_view value)
    {
        text_ += '<';
        text_ += name;
        // An empty value becomes a self-closing element, as with <description/>.
        if (value.empty()) {
            text_ += "/>\r\n";
            return *this;
        }
        text_ += '>';
        text_ += value;
        text_ += "</";
        text_ += name;
        text_ += ">\r\n";
        return *this;
    }

    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// A made-up digest, different for every mailbox.
std::string StoredPassword(int64_t n)
{
    static constexpr std::string_view Hex = "0123456789abcdef";
    std::string digest = "{md5}";
    // The state starts from the mailbox number, so each n gives its own digest, and the same n
    // always gives the same one.
    uint64_t state = static_cast<uint64_t>(n) * 0x9e3779b97f4a7c15ULL + 1;
    for (int i = 0; i < 32; ++i) {
        state ^= state >> 29;
        state *= 0xbf58476d1ce4e5b9ULL;
        // The top four bits of the state index the 16 hex digits. The 32 rounds give 32 digits
        // after "{md5}".
        digest += Hex[state >> 60];
    }
    return digest;
}

// Mailboxes of the primary domain are written without their domain.
std::string StoredDomain(int64_t n)
{
    // n = 10000 maps to domain 0, the primary one, and is stored as an empty <domain/>. n = 10001
    // maps to domain1.example.test.
    const int64_t domain = n % DomainsForMailboxes;
    return domain == 0 ? std::string() : DomainName(domain);
}

void MailboxItem(Writer& out, int64_t n)
{
    const std::string number = std::to_string(n);
    // 17 fields per mailbox. The distinct lastvisittime keeps every item different.
    out.Line("<item>")
        .Field("name", MailboxName(n))
        .Field("domain", StoredDomain(n))
        .Field("password", StoredPassword(n))
        .Field("fullname", "User " + number)
        .Field("description", "")
        .Field("authtype", "0")
        .Field("accoutstatus", "0")
        .Field("remotecontrol", "0")
        .Field("sendcontrol", "0")
        .Field("recvcontrol", "0")
        .Field("mailquota", "102400")
        .Field("mailtotallimit", "0")
        .Field("warninglimit", "90")
        .Field("autoreplystatus", "0")
        .Field("forwardaddr", "")
        .Field("savecopy", "1")
        .Field("lastvisittime", std::to_string(1'700'000'000 + n))
        .Line("</item>");
}

void DomainItem(Writer& out, int64_t n)
{
    // Written as "0" after the three fields set per domain, for 22 fields per item.
    constexpr std::array<std::string_view, 19> ZeroFields = {
        "ntauthdomain",     "externalmailnum", "signaturenum",       "maxpop3mailsize",   "maxpop3mailtotal",
        "allowforward",     "defaultmailbox",  "maxmailboxquota",    "maxmailboxmailnum", "adminmailbox",
        "directlyvisiturl", "allowregister",   "adminconfirm",       "sendnotifymail",    "mailboxstorage",
        "mailboxtotal",     "minmailboxquota", "usedmailboxstorage", "usedmailboxtotal",
    };
    out.Line("<item>")
        .Field("domain", DomainName(n))
        .Field("type", n == 0 ? "1" : "0")
        .Field("description", "Domain " + std::to_string(n));
    for (std::string_view field : ZeroFields) {
        out.Field(field, "0");
    }
    out.Line("</item>");
}

}  // namespace

std::string MailboxName(int64_t n) { return "user" + std::to_string(n); }

std::string DomainName(int64_t n) { return "domain" + std::to_string(n) + ".example.test"; }

std::string MailboxFileText(int64_t mailboxes)
{
    // Reserves about 580 bytes a mailbox plus room for the framing, so a large file grows without
    // reallocations.
    Writer out(static_cast<std::size_t>(mailboxes) * 580 + 4096);
    out.Line(Declaration).Line("<database>").Line("<user>");
    for (int64_t n = 0; n < mailboxes; ++n) {
        MailboxItem(out, n);
    }
    out.Line("</user>").Line("<useralias>");
    // One alias per 100 mailboxes, rounded down: 1000 mailboxes give 10 aliases and 50 give none.
    // Alias n names mailbox n with that mailbox's stored domain.
    for (int64_t n = 0; n < mailboxes / MailboxesPerAlias; ++n) {
        out.Line("<item>")
            .Field("aliasname", "alias" + std::to_string(n))
            .Field("domain", StoredDomain(n))
            .Field("mailbox", MailboxName(n))
            .Line("</item>");
    }
    out.Line("</useralias>").Line("<group>");
    // One group per 1000 mailboxes. Its two members, n and n + 1, are always below the mailbox
    // count.
    for (int64_t n = 0; n < mailboxes / MailboxesPerGroup; ++n) {
        out.Line("<item>")
            .Field("name", "group" + std::to_string(n))
            .Field("domain", StoredDomain(n))
            .Field("members", MailboxName(n) + ";" + MailboxName(n + 1))
            .Line("</item>");
    }
    out.Line("</group>").Line("</database>");
    return out.Take();
}

std::string DomainFileText(int64_t domains)
{
    Writer out(static_cast<std::size_t>(domains) * 600 + 4096);
    out.Line(Declaration).Line("<database>").Line("<domain>");
    for (int64_t n = 0; n < domains; ++n) {
        DomainItem(out, n);
    }
    // The alias container is written empty.
    out.Line("</domain>").Line("<domainalias/>").Line("</database>");
    return out.Take();
}

std::string SystemFileText(const int (&ports)[4])
{
    constexpr std::array<std::string_view, 4> Services = {"smtp", "pop3", "admin", "http"};
    Writer out(1024);
    out.Line(Declaration).Line("<database>").Line("<service>");
    // The ports go to smtp, pop3, admin and http in that order, each bound to 127.0.0.1.
    for (std::size_t i = 0; i < Services.size(); ++i) {
        const std::string service(Services[i]);
        out.Line(std::string("<").append(service).append(">"))
            .Field("port", std::to_string(ports[i]))
            .Field("bindip", "127.0.0.1")
            .Line(std::string("</").append(service).append(">"));
    }
    out.Line("</service>").Line("<smtpoption>").Line("<option>");
    out.Field("sendauth", "0").Field("bouncemailaddress", "").Line("</option>").Line("</smtpoption>");
    out.Line("</database>");
    return out.Take();
}

}  // namespace bootwell::bench
