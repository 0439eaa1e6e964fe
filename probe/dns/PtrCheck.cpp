/*
 * Checks reverse DNS for each address of this machine. CheckAddress asks for the PTR answer. For
 * the names found, FollowBack asks for A or AAAA, whichever matches the address's family, and
 * looks for the address among the results. Judge then turns the result into a verdict that depends
 * on whether the address is public. Any address still waiting makes the whole list nothing, though
 * every address is still visited in the pass.
 */
#include "probe/dns/PtrCheck.h"

#include <algorithm>

namespace bootwell {

namespace {

// Enough for any real address; a flood of names asks no flood of questions.
constexpr std::size_t MostNames = 10;

PtrFinding::Kind NoAnswerWith(PtrFinding& finding, const DnsFailure& failure)
{
    finding.Failure = failure;
    return PtrFinding::Kind::NoAnswer;
}

// Whether one of the names leads back to the address; nothing while an
// answer is still to come.
std::optional<PtrFinding::Kind> FollowBack(PtrFinding& finding, AnswerBook& book)
{
    // Only the address's own family is asked, so an IPv4 address is confirmed by A records alone.
    const RecordType type = finding.Address.Kind() == IpAddress::Family::V4 ? RecordType::A : RecordType::Aaaa;
    bool waiting = false;
    std::optional<DnsFailure> failure;
    for (const std::string& name : finding.Names) {
        const DnsAnswer* answer = book.Find(DnsQuestion::For(name, type));
        if (answer == nullptr) {
            waiting = true;
            continue;
        }
        if (!answer->Answered()) {
            // Keeps the first failure met.
            failure = failure.value_or(answer->Failure);
        }
        const auto& found = answer->Addresses;
        // The first name in PTR order that lists the address is kept; later names are still asked
        // so the wait covers all of them.
        if (finding.ConfirmedName.empty() && std::find(found.begin(), found.end(), finding.Address) != found.end()) {
            finding.ConfirmedName = name;
        }
    }
    // Waiting is checked first, so even a confirmed name waits until every answer is in.
    if (waiting) {
        return std::nullopt;
    }
    if (!finding.ConfirmedName.empty()) {
        return PtrFinding::Kind::ResolvesBack;
    }
    // All names answered with other addresses gives NotBack; a failure with no match gives
    // NoAnswer.
    return failure ? NoAnswerWith(finding, *failure) : PtrFinding::Kind::NotBack;
}

Verdict Judge(const PtrFinding& finding)
{
    switch (finding.Found) {
    case PtrFinding::Kind::ResolvesBack:
        return Verdict::Ok;
    case PtrFinding::Kind::NoName:
        // A private address without a name is no fault the world could see.
        return finding.Address.IsPublic() ? Verdict::Missing : Verdict::CannotTell;
    case PtrFinding::Kind::NotBack:
        return finding.Address.IsPublic() ? Verdict::Wrong : Verdict::CannotTell;
    case PtrFinding::Kind::NoAnswer:
    case PtrFinding::Kind::PublicUnknown:
        break;
    }
    return Verdict::CannotTell;
}

std::optional<PtrFinding> CheckAddress(const IpAddress& address, AnswerBook& book)
{
    PtrFinding finding;
    finding.Address = address;
    finding.ReverseName = address.ReverseName();
    const DnsAnswer* ptr = book.Find(DnsQuestion::For(finding.ReverseName, RecordType::Ptr));
    if (ptr == nullptr) {
        return std::nullopt;
    }
    if (!ptr->Answered()) {
        finding.Found = NoAnswerWith(finding, ptr->Failure);
    } else if (ptr->Empty()) {
        finding.Found = PtrFinding::Kind::NoName;
    } else {
        // Only the first ten PTR names are followed.
        finding.Names.assign(ptr->Texts.begin(), ptr->Texts.begin() + std::min(ptr->Texts.size(), MostNames));
        const auto back = FollowBack(finding, book);
        if (!back) {
            return std::nullopt;
        }
        finding.Found = *back;
    }
    finding.Judged = Judge(finding);
    return finding;
}

}  // namespace

std::optional<std::vector<PtrFinding>> CheckPtr(const ThisMachine& machine, AnswerBook& book)
{
    std::vector<PtrFinding> findings;
    bool complete = true;
    for (const IpAddress& address : machine.ReverseAddresses()) {
        if (auto finding = CheckAddress(address, book)) {
            findings.push_back(std::move(*finding));
        } else {
            // Not returning at once lets the remaining addresses be checked in the same pass.
            complete = false;
        }
    }
    if (!complete) {
        return std::nullopt;
    }
    if (machine.PublicAddresses().empty()) {
        // This finding carries no address; only Found and Judged are set.
        PtrFinding unknown;
        unknown.Found = PtrFinding::Kind::PublicUnknown;
        unknown.Judged = Verdict::CannotTell;
        findings.push_back(std::move(unknown));
    }
    return findings;
}

}  // namespace bootwell
