/*
 * Acts as a DNS resolver that answers from a map of questions to answers and keeps a log of what
 * was asked. Builders such as Address, Mx, Txt and Alias fill table_ before a run. Ask logs each
 * question with the number of waits so far, then queues a copy of its answer or parks it as
 * silent. Wait hands back the queued replies; silent questions time out only in a wait that has
 * nothing else to deliver.
 */
#include "tests/support/TableResolver.h"

#include "probe/dns/ZoneRecord.h"

#include <algorithm>
#include <thread>

namespace bootwell::test {

// Replaces any answer already set for the question, including ones made by the record builders.
TableResolver& TableResolver::Set(std::string_view name, RecordType type, DnsAnswer answer)
{
    table_[DnsQuestion::For(name, type)] = std::move(answer);
    return *this;
}

TableResolver& TableResolver::Silent(std::string_view name, RecordType type)
{
    silentQuestions_.insert(DnsQuestion::For(name, type));
    return *this;
}

DnsAnswer TableResolver::Addresses(std::initializer_list<std::string_view> addresses)
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::Records;
    for (const std::string_view text : addresses) {
        // Each text must parse as an IP address, because the parse result is dereferenced
        // directly.
        answer.Addresses.push_back(*IpAddress::Parse(text));
    }
    return answer;
}

DnsAnswer TableResolver::Exchanges(std::vector<MxRecord> exchanges)
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::Records;
    answer.Exchanges = std::move(exchanges);
    return answer;
}

DnsAnswer TableResolver::Texts(std::vector<std::string> texts)
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::Records;
    answer.Texts = std::move(texts);
    return answer;
}

DnsAnswer TableResolver::NoData()
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::NoData;
    return answer;
}

DnsAnswer TableResolver::NoSuchName()
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::NoSuchName;
    return answer;
}

DnsAnswer TableResolver::Failed(NoAnswerReason reason) { return DnsAnswer::Failed(reason); }

// Creates the entry or reuses the existing one and marks it as holding records. Repeated Txt or Mx
// calls for a name therefore add to one answer rather than replacing it.
DnsAnswer& TableResolver::Entry(std::string_view name, RecordType type)
{
    DnsAnswer& answer = table_[DnsQuestion::For(name, type)];
    answer.Result = DnsAnswer::Outcome::Records;
    return answer;
}

TableResolver& TableResolver::Address(std::string_view name, std::string_view address)
{
    const IpAddress parsed = *IpAddress::Parse(address);
    Entry(name, parsed.Kind() == IpAddress::Family::V4 ? RecordType::A : RecordType::Aaaa).Addresses.push_back(parsed);
    // A name with an address of one family has no data of the other.
    const RecordType other = parsed.Kind() == IpAddress::Family::V4 ? RecordType::Aaaa : RecordType::A;
    table_.try_emplace(DnsQuestion::For(name, other), NoData());
    return *this;
}

TableResolver& TableResolver::Txt(std::string_view name, std::string text)
{
    Entry(name, RecordType::Txt).Texts.push_back(std::move(text));
    return *this;
}

TableResolver& TableResolver::Mx(std::string_view name, uint16_t preference, std::string_view exchange)
{
    Entry(name, RecordType::Mx).Exchanges.push_back({preference, std::string(exchange)});
    return *this;
}

// The joined text is all the strings concatenated. Strings is kept at the same length as Texts, so
// index i of one matches index i of the other.
TableResolver& TableResolver::TxtStrings(std::string_view name, std::vector<std::string> strings)
{
    DnsAnswer& answer = Entry(name, RecordType::Txt);
    std::string joined;
    for (const std::string& piece : strings) {
        joined += piece;
    }
    // Records given before without strings were split as a zone file splits.
    answer.Strings.resize(answer.Texts.size());
    for (std::size_t i = 0; i < answer.Texts.size(); ++i) {
        if (answer.Strings[i].empty()) {
            answer.Strings[i] = SplitText(answer.Texts[i]);
        }
    }
    answer.Texts.push_back(std::move(joined));
    answer.Strings.push_back(std::move(strings));
    return *this;
}

TableResolver& TableResolver::Alias(std::string_view name, std::string_view target)
{
    // Overwrites all five record types for the name: each becomes NoData with a chain naming the
    // target. The target itself is not added to the table.
    for (const RecordType type : {RecordType::A, RecordType::Aaaa, RecordType::Mx, RecordType::Txt, RecordType::Ptr}) {
        DnsAnswer answer = NoData();
        answer.Chain.push_back(DnsQuestion::For(target, type).Name);
        table_[DnsQuestion::For(name, type)] = std::move(answer);
    }
    return *this;
}

// Records the round before checking whether the question is silent, so silent questions show up in
// Asked and RoundOf too. Each queued answer is a copy, so later table changes do not alter it.
void TableResolver::Ask(const DnsQuestion& question)
{
    asked_.push_back(question);
    rounds_.push_back(waits_);
    if (silentQuestions_.contains(question)) {
        silent_.push_back(question);
        return;
    }
    const auto found = table_.find(question);
    pending_.push_back({question, found != table_.end() ? found->second : NoSuchName()});
}

// Looks at the first asking only; when a question is asked more than once, later rounds are not
// reported.
int TableResolver::RoundOf(std::string_view name, RecordType type) const
{
    const auto found = std::find(asked_.begin(), asked_.end(), DnsQuestion::For(name, type));
    return found == asked_.end() ? -1 : rounds_[static_cast<std::size_t>(found - asked_.begin())];
}

// Counts this wait before answering, so a question asked after the first Wait has round 1.
std::vector<DnsReply> TableResolver::Wait(Clock::time_point deadline)
{
    ++waits_;
    // Sleeps to the deadline only when no ordinary answer is queued. While other replies are
    // ready, silent questions stay parked for a later wait.
    if (pending_.empty() && !silent_.empty()) {
        std::this_thread::sleep_until(deadline);
        for (const DnsQuestion& question : std::exchange(silent_, {})) {
            pending_.push_back({question, DnsAnswer::Failed(NoAnswerReason::TimedOut)});
        }
    }
    return std::exchange(pending_, {});
}

// Adds MX 10, the A record with AAAA as NoData, SPF and DMARC TXT records, and a PTR answer for
// the address's reverse name.
void CompleteExampleDomain(TableResolver& table)
{
    table.Mx("example.com", 10, "mail.example.com").Address("mail.example.com", "192.0.2.2");
    table.Txt("example.com", "v=spf1 mx -all");
    table.Txt("_dmarc.example.com", "v=DMARC1; p=quarantine");
    table.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"mail.example.com"}));
}

// Keeps the addresses in the given order; each must parse.
ThisMachine MachineAt(std::initializer_list<std::string_view> addresses, std::string hostName)
{
    std::vector<IpAddress> parsed;
    for (const std::string_view address : addresses) {
        parsed.push_back(*IpAddress::Parse(address));
    }
    return ThisMachine::Of(std::move(hostName), std::move(parsed));
}

}  // namespace bootwell::test
