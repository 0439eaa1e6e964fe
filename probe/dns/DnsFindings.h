#pragma once

#include "net/IpAddress.h"
#include "probe/dns/DnsAnswer.h"
#include "probe/dns/ZoneRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bootwell {

// What a finding comes to for the administrator. No answer is never
// Missing: it is CannotTell.
enum class Verdict { Ok, Missing, Wrong, CannotTell, Count };

// Where a name's addresses lead, seen from this machine; the first of
// these that any of them comes to.
enum class Destination {
    Loopback,     // no other server can reach it
    Private,      // RFC 1918, RFC 6598, ULA, link-local: no server outside can reach it
    OwnPrivate,   // the same, an address of one of this machine's interfaces
    ThisMachine,  // a public address of one of its interfaces
    OtherMachine,
    CannotTell,  // a public address, and this machine has none to compare
    NoAddress,   // the name has no A or AAAA record
    NoAnswer,    // see the failure beside it
    Count,       // counts those above, for the tables that word them
};

struct MxExchange {
    uint16_t Preference = 0;
    std::string Name;
    // The name is an alias (CNAME) of this one, which an MX may not name
    // (RFC 2181 section 10.3): the addresses are this one's.
    std::string CanonicalName;
    // The name is written as an address, which an MX may not name: it is not
    // looked up (Where is NoAddress).
    bool IsAddress = false;
    std::vector<IpAddress> Addresses;  // A, then AAAA
    Destination Where = Destination::NoAnswer;
    DnsFailure Failure;  // Where is NoAnswer

    // Mail can reach this machine through it as it stands.
    bool Sound() const { return CanonicalName.empty() && !IsAddress; }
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
    // The domain is an alias (CNAME) of this name, whose records these are.
    std::string CanonicalName;
    std::vector<MxExchange> Exchanges;
    // Mail comes here only after an exchange of a lower preference that
    // leads to another machine has failed.
    bool BackupOnly = false;
    // A null MX's preference, where the domain has one: alone (NullMx) it
    // says the domain takes no mail; beside Exchanges it may not stand
    // (RFC 7505 section 3), which is wrong whatever they are.
    std::optional<uint16_t> NullPreference;
    // NoMx: the domain's own addresses, and where they lead (NoAddress:
    // mail goes nowhere).
    std::vector<IpAddress> FallbackAddresses;
    Destination FallbackWhere = Destination::NoAddress;
    DnsFailure Failure;
};

// What RFC 7208's check_host() comes to for one address, or why it cannot
// be told.
struct SpfOutcome {
    enum class Result { Pass, Fail, SoftFail, Neutral, None, PermError, TempError, CannotTell, Count };
    // Why: Detail is the term of the record at Domain that went wrong.
    enum class Problem {
        None,
        TooManyLookups,         // the eleventh term that looks up
        TooManyVoidLookups,     // the third look-up that found nothing
        TooManyMxNames,         // an mx whose domain has more than 10 exchanges
        IncludeWithoutRecord,   // an include of a domain without a record
        RedirectWithoutRecord,  // a redirect to a domain without a record
        Loop,                   // an include or redirect back to a record on the way to it
        TwoRecords,             // Domain has more than one record; no term
        BadRecord,              // a term that is not valid
        DuplicateModifier,      // a modifier given twice
        NotEvaluated,           // a macro, exists or ptr
        PublicAddressUnknown,   // a term that names public addresses, ours unknown
        NoAnswer,               // Detail: the name asked for; see Failure
        Count,                  // counts those above, for the tables that word them
    };

    Result Is = Result::Neutral;
    Problem Why = Problem::None;
    std::string Detail;
    std::string Domain;
    DnsFailure Failure;
    // Which directive of the domain's own record (by its place among them)
    // decided, where one did: a term put before it decides first.
    int Directive = -1;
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
    // The domain is an alias (CNAME) of this name, whose records these are.
    std::string CanonicalName;
    // Every v=spf1 record of the domain, and each one's strings as published.
    std::vector<std::string> Records;
    std::vector<std::vector<std::string>> Strings;
    std::vector<SpfAddressFinding> Addresses;
    // The term of the record that lets every server pass ("+all"), or be
    // neutral ("?all"): wrong whatever else it allows.
    std::string AllowsEveryServer;
    // BadRecord: BadRecord or DuplicateModifier, with the term.
    SpfOutcome Problem;
    DnsFailure Failure;
};

// What one _dmarc name holds, as RFC 7489 section 6.6.3 reads it.
struct DmarcRecords {
    enum class Kind {
        Policy,      // one record receivers apply
        NoRecord,    // not the policy p=none: no record at all
        TwoRecords,  // receivers ignore both
        NoPolicy,    // one record without a valid policy, nor reports asked for: receivers ignore it
        Misplaced,   // no record, but a text with v=DMARC1 not first, which receivers ignore
        NoAnswer,
    };
    Kind Found = Kind::NoAnswer;
    std::string Name;  // _dmarc.<domain>
    // Name is an alias (CNAME) of this one, whose records these are.
    std::string CanonicalName;
    // Every DMARC record there, and each one's strings as published.
    std::vector<std::string> Records;
    std::vector<std::vector<std::string>> Strings;
    // Misplaced: those texts, and each one's strings as published.
    std::vector<std::string> Misplaced;
    std::vector<std::vector<std::string>> MisplacedStrings;
    // Policy: for the domain (p) and for its subdomains (sp, else p).
    std::string Policy;
    std::string SubdomainPolicy;
    // No valid policy (p, or sp where given), but reports asked for (rua):
    // receivers then act as p=none. Wrong where a policy was given that is
    // not valid: the owner asked for one and receivers apply none.
    bool NoneForReports = false;
    bool PolicyNotValid = false;
    // Policy: pct and t=y, which receivers read differently (RFC 7489
    // applies pct and knows no t; DMARCbis drops pct and reads t).
    int Percent = 100;
    bool Testing = false;
    DnsFailure Failure;
};

struct DmarcFinding : DmarcRecords {
    Verdict Judged = Verdict::CannotTell;
    // The policy receivers apply to the domain; "" for none.
    std::string Applied;
    // The domain's Public Suffix List's organisational domain, where it is
    // another; its record's policy for subdomains applies where the
    // domain has no record of its own (Inherited). Asked where the
    // domain's own record sets no policy or one that is not valid.
    std::string OrganisationalDomain;
    std::optional<DmarcRecords> Organisational;
    bool Inherited = false;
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

// One step of what to publish.
struct PublishStep {
    enum class Kind {
        Add,                 // the record to add
        Remove,              // a record to remove before the one after it is added
        AskProvider,         // a reverse name, which only whoever runs the address can publish
        NeedsPublicAddress,  // an address record for the public address, which cannot be known from here
        FixByHand,           // an SPF record every edit of which would drop a sender: see Problem
        SenderWouldFail,     // Record's address (at its name) passed SPF and fails after the steps: see Detail
        NoMailHost,          // no MX is suggested: each name of the domain tried (Detail) is another's
        AskOwnerAdd,         // Add at the end of Alias's chain, another domain's name: for whoever runs it
        AskOwnerRemove,      // Remove there, likewise
        Count,               // counts those above, for the tables that word them
    };
    Kind Step = Kind::Add;
    ZoneRecord Record;  // NeedsPublicAddress and FixByHand: name and type only
    // Nothing can stand beside an alias (CNAME): where the record's owner
    // was reached as the end of a chain from this name, the record is to be
    // edited there, at Record.Name; where that is another domain's name,
    // only whoever runs it can (AskOwnerAdd, AskOwnerRemove).
    std::string Alias;
    // FixByHand: what is wrong, and where. SenderWouldFail: why Detail
    // could not be added.
    SpfOutcome Problem;
    // SenderWouldFail: the term that would let the sender pass. NoMailHost:
    // the names passed over, as a list.
    std::string Detail;
};

// What is worth saying but not wrong: it changes no verdict and no check
// state.
struct DnsAdvice {
    enum class Kind {
        SharedPreference,  // About: an exchange that leads here; Value: its preference; Names: the
                           // exchanges elsewhere at the same preference, which take part of the mail
        ReverseNames,      // About: an address; Names: its reverse names, any of which receivers take
        PastTenthLookup,   // About: the eleventh look-up's term, Value: whose record holds it; this
                           // machine passes before it, senders after it fail
        TagCase,           // About: the DMARC record; Names: its tags not in lower case
        Count,             // counts those above, for the tables that word them
    };
    Kind Is = Kind::ReverseNames;
    std::string About;
    std::string Value;
    std::vector<std::string> Names;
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
    std::vector<DnsAdvice> Advice;
    std::vector<PublishStep> Publish;
};

}  // namespace bootwell
