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
#include "store/files/TextFile.h"
#include "store/markup/MarkupDocument.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "tools/devkit/ScratchFolder.h"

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
    std::string_view Primary;
    std::string_view Name;
    std::string_view Domain;
    Change Kind = Change::AddDomain;
    uint8_t Number = 0;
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
    const bool found = domains.FindDomain(request.Name);
    domains.FindAliasDomain(request.Name);
    DomainRecord record;
    Require(domains.ReadDomain(request.Name, record) == found, "ReadDomain finds what FindDomain finds");
    domains.ReadPrimaryDomain();

    MailboxTable mailboxes(dir, PrimaryDomain(request.Primary));
    mailboxes.FindMailbox(request.Name, request.Domain);
    mailboxes.FindUserAlias(request.Name, request.Domain);
    mailboxes.FindGroup(request.Name, request.Domain);
}

// The change's outcome, and for an update the item's bounds beforehand.
struct Outcome {
    bool Changed = false;
    bool Added = false;
    std::size_t ItemStart = 0;
    std::size_t ItemEnd = 0;
};

Outcome MakeChange(const std::string& dir, const Request& request)
{
    Outcome outcome;
    switch (request.Kind) {
    case Change::AddDomain: {
        DomainRecord record;
        record.domain.Assign(request.Name);
        record.type = request.Number % 3;
        record.description.Assign(request.Domain);
        outcome.Changed = outcome.Added = DomainTable(dir).AddDomain(record, PrimaryDomain(request.Primary)).Saved;
        break;
    }
    case Change::UpdateDomain: {
        DomainTable domains(dir);
        DomainRecord record;
        domains.ReadDomain(request.Name, record);
        record.domain.Assign(request.Name);
        record.description.Assign(request.Domain);
        record.maxmailboxquota = request.Number;
        if (domains.FindDomain(request.Name)) {
            const ElementRecord& item = domains.Document().Records()[domains.Document().Current()];
            outcome.ItemStart = static_cast<std::size_t>(item.startOpen);
            outcome.ItemEnd = static_cast<std::size_t>(item.endClose) + 1;
        }
        outcome.Changed = domains.UpdateDomain(record).Saved;
        break;
    }
    case Change::AddMailbox: {
        MailboxRecord record;
        record.name.Assign(request.Name);
        record.domain.Assign(request.Domain);
        record.password.Assign(request.Domain);
        record.mailquota = request.Number;
        outcome.Changed = outcome.Added =
            MailboxTable(dir, PrimaryDomain(request.Primary)).AddMailbox(record, 0).Outcome == AddMailboxOutcome::Added;
        break;
    }
    }
    return outcome;
}

bool FindsAdded(const std::string& dir, const Request& request)
{
    // The names as the records keep them: cut to their fields' widths.
    if (request.Kind == Change::AddDomain) {
        DomainRecord record;
        record.domain.Assign(request.Name);
        return DomainTable(dir).FindDomain(record.domain.View());
    }
    // Where the mailbox is stored: without its domain where that is the
    // primary one, or where none is.
    const PrimaryDomain primary(request.Primary);
    MailboxRecord record;
    record.name.Assign(request.Name);
    record.domain.Assign(request.Domain);
    return MailboxTable(dir, primary)
        .FindMailbox(record.name.View(), MailboxTable::StoredDomain(primary, record.domain.View()));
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
    request.Primary = input.Part();
    request.Name = input.Part();
    request.Domain = input.Part();
    request.Kind = static_cast<Change>(input.Byte() % ChangeCount);
    request.Number = input.Byte();

    scratch.WriteFile(DomainTable::FileName, domainText);
    scratch.WriteFile(MailboxTable::FileName, userText);

    LookUpEverything(scratch.Dir(), request);
    const Outcome outcome = MakeChange(scratch.Dir(), request);

    const bool onDomains = request.Kind != Change::AddMailbox;
    const std::string& before = onDomains ? domainText : userText;
    const std::string after =
        ReadTextFile(scratch.Dir() + std::string(onDomains ? DomainTable::FileName : MailboxTable::FileName)).Text;
    if (!outcome.Changed || !Parses(before)) {
        Require(!outcome.Changed && after == before, "a failed change or an unreadable file leaves the file as it was");
        return 0;
    }
    Require(Parses(after), "a changed file parses again");
    if (outcome.Added) {
        Require(IsOneInsertion(before, after), "an add inserts its record and changes nothing else");
        Require(FindsAdded(scratch.Dir(), request), "an added entry is found");
    } else {
        const std::size_t tail = before.size() - outcome.ItemEnd;
        Require(after.size() >= outcome.ItemStart + tail &&
                    after.compare(0, outcome.ItemStart, before, 0, outcome.ItemStart) == 0 &&
                    after.compare(after.size() - tail, tail, before, outcome.ItemEnd, tail) == 0,
                "an update changes only the domain's item");
    }
    return 0;
}
