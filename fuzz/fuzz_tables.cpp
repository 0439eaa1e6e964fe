// Any domain.cfg and userauth.cfg through every lookup, then one change: a
// domain added, a domain updated or a mailbox added. A file that does not
// parse, or a change that fails, leaves the file as it was; a change that
// succeeds leaves a file that parses, keeps the old text outside the change,
// and (for an add) finds the new entry.
//
// Input: NUL-ended parts for domain.cfg, userauth.cfg, the primary domain
// (empty: none), a name and a domain, then a byte choosing the change and a
// byte for the numbers written.

#include "fuzz/FuzzInput.h"
#include "fuzz/Require.h"
#include "tools/devkit/ScratchFolder.h"
#include "store/DomainTable.h"
#include "store/MailboxTable.h"
#include "store/MarkupDocument.h"
#include "store/PrimaryDomain.h"
#include "store/TextFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bootwell::fuzz {
namespace {

enum class Change : uint8_t { AddDomain, UpdateDomain, AddMailbox };
constexpr uint8_t ChangeCount = 3;

struct Request {
    std::string_view primary;
    std::string_view name;
    std::string_view domain;
    Change change = Change::AddDomain;
    uint8_t number = 0;
};

bool Parses(std::string_view text) { return MarkupDocument().Parse(text); }

// An add splices its record into a container: one insertion, which takes
// away at most the '/' of an empty container.
bool IsOneInsertion(std::string_view before, std::string_view after)
{
    const std::size_t limit = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    return after.size() > before.size() && before.size() - prefix - suffix <= 1;
}

void LookUpEverything(const std::string& dir, const Request& request)
{
    DomainTable domains(dir);
    const bool found = domains.FindDomain(request.name);
    domains.FindAliasDomain(request.name);
    DomainRecord record;
    Require(domains.ReadDomain(request.name, record) == found, "ReadDomain finds what FindDomain finds");
    domains.ReadPrimaryDomain();

    MailboxTable mailboxes(dir);
    mailboxes.FindMailbox(request.name, request.domain);
    mailboxes.FindUserAlias(request.name, request.domain);
    mailboxes.FindGroup(request.name, request.domain);
}

// The change's outcome, and for an update the item's bounds beforehand.
struct Outcome {
    bool changed = false;
    bool added = false;
    std::size_t itemStart = 0;
    std::size_t itemEnd = 0;
};

Outcome MakeChange(const std::string& dir, const Request& request)
{
    Outcome outcome;
    switch (request.change) {
    case Change::AddDomain: {
        DomainRecord record;
        record.domain.Assign(request.name);
        record.type = request.number % 3;
        record.description.Assign(request.domain);
        outcome.changed = outcome.added = DomainTable(dir).AddDomain(record);
        break;
    }
    case Change::UpdateDomain: {
        DomainTable domains(dir);
        DomainRecord record;
        domains.ReadDomain(request.name, record);
        record.domain.Assign(request.name);
        record.description.Assign(request.domain);
        record.maxmailboxquota = request.number;
        if (domains.FindDomain(request.name)) {
            const ElementRecord& item = domains.Document().Records()[domains.Document().Current()];
            outcome.itemStart = static_cast<std::size_t>(item.startOpen);
            outcome.itemEnd = static_cast<std::size_t>(item.endClose) + 1;
        }
        outcome.changed = domains.UpdateDomain(record);
        break;
    }
    case Change::AddMailbox: {
        MailboxRecord record;
        record.name.Assign(request.name);
        record.domain.Assign(request.domain);
        record.password.Assign(request.domain);
        record.mailquota = request.number;
        outcome.changed = outcome.added = MailboxTable(dir).AddMailbox(record, 0) == AddMailboxResult::Added;
        break;
    }
    }
    return outcome;
}

bool FindsAdded(const std::string& dir, const Request& request)
{
    // The names as the records keep them: cut to their fields' widths.
    if (request.change == Change::AddDomain) {
        DomainRecord record;
        record.domain.Assign(request.name);
        return DomainTable(dir).FindDomain(record.domain.View());
    }
    MailboxRecord record;
    record.name.Assign(request.name);
    record.domain.Assign(request.domain);
    return MailboxTable(dir).FindMailbox(record.name.View(), record.domain.View());
}

}  // namespace
}  // namespace bootwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace bootwell;
    using namespace bootwell::fuzz;

    static const ScratchFolder scratch;
    FuzzInput input(data, size);
    const std::string domainText(input.Part());
    const std::string userText(input.Part());
    Request request;
    request.primary = input.Part();
    request.name = input.Part();
    request.domain = input.Part();
    request.change = static_cast<Change>(input.Byte() % ChangeCount);
    request.number = input.Byte();

    scratch.WriteFile(DomainTable::FileName, domainText);
    scratch.WriteFile(MailboxTable::FileName, userText);
    // The primary domain is process-wide: each input starts from its own.
    PrimaryDomain::Set(request.primary);

    LookUpEverything(scratch.Dir(), request);
    const Outcome outcome = MakeChange(scratch.Dir(), request);

    const bool onDomains = request.change != Change::AddMailbox;
    const std::string& before = onDomains ? domainText : userText;
    const std::string after = ReadTextFile(scratch.Dir() + std::string(onDomains ? DomainTable::FileName : MailboxTable::FileName));
    if (!outcome.changed || !Parses(before)) {
        Require(!outcome.changed && after == before, "a failed change or an unreadable file leaves the file as it was");
        return 0;
    }
    Require(Parses(after), "a changed file parses again");
    if (outcome.added) {
        Require(IsOneInsertion(before, after), "an add inserts its record and changes nothing else");
        Require(FindsAdded(scratch.Dir(), request), "an added entry is found");
    } else {
        const std::size_t tail = before.size() - outcome.itemEnd;
        Require(after.size() >= outcome.itemStart + tail &&
                    after.compare(0, outcome.itemStart, before, 0, outcome.itemStart) == 0 &&
                    after.compare(after.size() - tail, tail, before, outcome.itemEnd, tail) == 0,
                "an update changes only the domain's item");
    }
    return 0;
}
