#pragma once

#include "probe/dns/DnsAnswer.h"
#include "probe/dns/IpAddress.h"
#include "probe/dns/ZoneRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bootwell {

// What a finding comes to for the administrator. No answer is never
// Missing: it is CannotTell.
enum class Verdict { Ok, Missing, Wrong, CannotTell };

// Where a name's addresses lead, seen from this machine.
enum class Destination {
    ThisMachine,  // an address of one of its interfaces
    Loopback,     // no other server can reach it
    OtherMachine,
    CannotTell,  // a public address, and this machine has none to compare
    NoAddress,   // the name has no A or AAAA record
    NoAnswer,    // see the failure beside it
};

struct MxExchange {
    uint16_t Preference = 0;
    std::string Name;
    std::vector<IpAddress> Addresses;  // A, then AAAA
    Destination Where = Destination::NoAnswer;
    DnsFailure Failure;  // Where is NoAnswer
};

struct MxFinding {
    enum class Kind {
        Exchanges,  // see Exchanges, by preference
        NoMx,       // mail goes to the domain's own address record instead
        NullMx,     // "0 .": the domain takes no mail
        NoAnswer,
    };
    Kind Found = Kind::NoAnswer;
    Verdict Judged = Verdict::CannotTell;
    std::vector<MxExchange> Exchanges;
    // NoMx: the domain's own addresses, and where they lead (NoAddress:
    // mail goes nowhere).
    std::vector<IpAddress> FallbackAddresses;
    Destination FallbackWhere = Destination::NoAddress;
    DnsFailure Failure;
};

// What RFC 7208's check_host() comes to for one address, or why it cannot
// be told.
struct SpfOutcome {
    enum class Result { Pass, Fail, SoftFail, Neutral, None, PermError, TempError, CannotTell };
    enum class Problem {
        None,
        TooManyLookups,         // more than 10 terms that look up
        TooManyVoidLookups,     // more than 2 look-ups that found nothing
        TooManyMxNames,         // an mx whose domain has more than 10 exchanges; Detail: the domain
        IncludeWithoutRecord,   // Detail: the domain included
        RedirectWithoutRecord,  // Detail: the redirect's domain
        TwoRecords,             // Detail: the domain that has them
        BadRecord,              // Detail: the term that is not valid
        DuplicateModifier,      // Detail: the modifier
        NotEvaluated,           // a macro, exists or ptr; Detail: the term
        PublicAddressUnknown,   // the term names public addresses, ours is unknown; Detail: the term
        NoAnswer,               // Detail: the name asked for; see Failure
    };

    Result Is = Result::Neutral;
    Problem Why = Problem::None;
    std::string Detail;
    DnsFailure Failure;
};

struct SpfAddressFinding {
    // Nothing: the public address the world sees, which cannot be known
    // from a machine that has only private addresses.
    std::optional<IpAddress> Address;
    SpfOutcome Outcome;
};

struct SpfFinding {
    enum class Kind {
        Evaluated,  // see Addresses
        NoRecord,
        TwoRecords,  // a permanent error for every sender
        BadRecord,   // see Problem
        NoAnswer,
    };
    Kind Found = Kind::NoAnswer;
    Verdict Judged = Verdict::CannotTell;
    // Every v=spf1 record of the domain.
    std::vector<std::string> Records;
    std::vector<SpfAddressFinding> Addresses;
    // BadRecord: BadRecord or DuplicateModifier, with the term.
    SpfOutcome Problem;
    DnsFailure Failure;
};

struct DmarcFinding {
    enum class Kind {
        Policy,      // a record, with a policy
        NoRecord,    // not the policy p=none: no record at all
        TwoRecords,  // receivers ignore both
        NoPolicy,    // a record without a valid p
        NoAnswer,
    };
    Kind Found = Kind::NoAnswer;
    Verdict Judged = Verdict::CannotTell;
    std::string Name;  // _dmarc.<domain>
    std::vector<std::string> Records;
    std::string Policy;
    DnsFailure Failure;
};

struct PtrFinding {
    enum class Kind {
        ResolvesBack,  // a reverse name whose addresses hold this one
        NotBack,       // reverse names, none of which leads back
        NoName,        // no PTR record
        NoAnswer,
        PublicUnknown,  // this machine has only private addresses: the
                        // public one's reverse name cannot be looked up
    };
    Kind Found = Kind::NoAnswer;
    Verdict Judged = Verdict::CannotTell;
    IpAddress Address;  // not for PublicUnknown
    std::string ReverseName;
    std::vector<std::string> Names;
    std::string ConfirmedName;  // ResolvesBack
    DnsFailure Failure;
};

// All the check found out about a domain.
struct DnsFindings {
    std::string Domain;
    // Whom it asked: the server given, or the system's servers ("" when
    // they cannot be named).
    std::string Server;
    // False when none of the domain's questions got an answer: then there
    // is no verdict at all, only Failure.
    bool Answered = false;
    DnsFailure Failure;
    // The machine had no public address to judge by.
    bool PublicAddressUnknown = false;

    MxFinding Mx;
    SpfFinding Spf;
    DmarcFinding Dmarc;
    std::vector<PtrFinding> Ptr;
    std::vector<PublishStep> Publish;
};

}  // namespace bootwell
