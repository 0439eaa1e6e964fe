/*
 * Merges a name's A and AAAA answers into one address list, keeping the first alias target and the
 * first failure. Where then places that list relative to this machine.
 */
#include "probe/dns/NameAddresses.h"

#include <algorithm>

namespace bootwell {

std::optional<NameAddresses> NameAddresses::LookUp(std::string_view name, AnswerBook& book)
{
    const DnsAnswer* v4 = book.Find(DnsQuestion::For(name, RecordType::A));
    const DnsAnswer* v6 = book.Find(DnsQuestion::For(name, RecordType::Aaaa));
    // One family answered alone still yields nothing; both answers must be in the book.
    if (v4 == nullptr || v6 == nullptr) {
        return std::nullopt;
    }
    NameAddresses found;
    for (const DnsAnswer* answer : {v4, v6}) {
        found.Addresses.insert(found.Addresses.end(), answer->Addresses.begin(), answer->Addresses.end());
        // The A answer's chain wins when both have one.
        if (!answer->Chain.empty() && found.CanonicalName.empty()) {
            found.CanonicalName = answer->Chain.back();
        }
        if (!answer->Answered() && found.Failure.Reason == NoAnswerReason::None) {
            found.Failure = answer->Failure;
        }
    }
    // A answered empty and AAAA failed gives NoAnswer; an A address with AAAA failed does not, and
    // the address stands.
    found.NoAnswer = found.Addresses.empty() && (!v4->Answered() || !v6->Answered());
    return found;
}

Destination NameAddresses::Where(const ThisMachine& machine) const
{
    if (NoAnswer) {
        return Destination::NoAnswer;
    }
    if (Addresses.empty()) {
        return Destination::NoAddress;
    }
    const auto any = [&](auto test) { return std::any_of(Addresses.begin(), Addresses.end(), test); };
    if (any([](const IpAddress& address) { return address.IsLoopback(); })) {
        return Destination::Loopback;
    }
    const auto unreachable = [](const IpAddress& address) { return address.IsPrivate() || address.IsLinkLocal(); };
    if (any([&](const IpAddress& address) { return unreachable(address) && machine.Holds(address); })) {
        return Destination::OwnPrivate;
    }
    if (any(unreachable)) {
        return Destination::Private;
    }
    if (any([&](const IpAddress& address) { return machine.Holds(address); })) {
        return Destination::ThisMachine;
    }
    // With no public address of its own known, a public address cannot be ruled out as this
    // machine's.
    if (machine.PublicAddresses().empty() && any([](const IpAddress& address) { return address.IsPublic(); })) {
        return Destination::CannotTell;
    }
    return Destination::OtherMachine;
}

}  // namespace bootwell
