#pragma once

#include "probe/dns/DnsResolver.h"
#include "probe/dns/ThisMachine.h"

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bootwell::test {

// A resolver that answers from a table at once, so that the checks can be
// tested without a server: a question the table lacks has no such name; a
// silent one is answered only at the deadline, as timed out.
class TableResolver : public DnsResolver {
public:
    TableResolver& Set(std::string_view name, RecordType type, DnsAnswer answer);
    TableResolver& Silent(std::string_view name, RecordType type);

    // Shorthands for the table's answers.
    static DnsAnswer Addresses(std::initializer_list<std::string_view> addresses);
    static DnsAnswer Exchanges(std::vector<MxRecord> exchanges);
    static DnsAnswer Texts(std::vector<std::string> texts);
    static DnsAnswer NoData();
    static DnsAnswer NoSuchName();
    static DnsAnswer Failed(NoAnswerReason reason);

    // A and AAAA, PTR and TXT records in one go: {"mail.example.com", "192.0.2.2"}, ...
    TableResolver& Address(std::string_view name, std::string_view address);
    TableResolver& Txt(std::string_view name, std::string text);
    TableResolver& Mx(std::string_view name, uint16_t preference, std::string_view exchange);
    // A TXT record published as these strings.
    TableResolver& TxtStrings(std::string_view name, std::vector<std::string> strings);
    // The name as an alias (CNAME) of the target, answered as a server
    // answers that names the alias and leaves the target to be asked.
    TableResolver& Alias(std::string_view name, std::string_view target);

    void Ask(const DnsQuestion& question) override;
    bool Waiting() const override { return !pending_.empty() || !silent_.empty(); }
    std::vector<DnsReply> Wait(Clock::time_point deadline) override;
    std::string Server() const override { return "192.0.2.53"; }

    // Every question asked, in order.
    const std::vector<DnsQuestion>& Asked() const { return asked_; }
    // How many waits came before the question was asked; -1 when it was not.
    int RoundOf(std::string_view name, RecordType type) const;

private:
    DnsAnswer& Entry(std::string_view name, RecordType type);

    std::map<DnsQuestion, DnsAnswer> table_;
    std::set<DnsQuestion> silentQuestions_;
    std::vector<DnsQuestion> asked_;
    std::vector<int> rounds_;
    int waits_ = 0;
    std::vector<DnsReply> pending_;
    std::vector<DnsQuestion> silent_;
};

// example.com as the world should see it, its mail coming to this machine
// at 192.0.2.2 through mail.example.com: MX, address, SPF, DMARC and the
// reverse name.
void CompleteExampleDomain(TableResolver& table);

// This machine as a test sets it: these addresses (in the order the
// machine lists its own) and that host name.
ThisMachine MachineAt(std::initializer_list<std::string_view> addresses, std::string hostName = "srv1");

}  // namespace bootwell::test
