#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/NameAddresses.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The name mail for the domain should go to: this machine's host name when
// it is a full name, else mail.<domain>.
std::string MailHostName(std::string_view domain, const ThisMachine& machine);

// The mail host whose address records the records to publish need to know:
// mail.<domain>, when mail is to go to it and its addresses are ours to
// publish; nothing otherwise.
std::optional<std::string> MailHostToLookUp(std::string_view domain, const ThisMachine& machine, const MxFinding& mx);

// What to publish so that every finding that is missing or wrong comes
// right, in zone-file form, so that the zone stays valid and nothing it
// holds is weakened:
// - a wrong record is removed (named as it is published, its strings split
//   where they are) before its replacement, never joined by a second one;
// - a replacement keeps what the record held (the senders an SPF record
//   allows, the tags of a DMARC record) and changes only what is wrong,
//   and never sets a weaker DMARC policy than the one in force;
// - nothing is added beside an alias (CNAME): a record whose owner is one
//   is to be edited at the end of its chain, and an MX names that end;
// - address records only for public addresses; reverse names are asked
//   of whoever runs the address.
// An SPF record that will allow this machine once the mail records are put
// right (through "mx", say) is left as it is. mailHost: the addresses
// MailHostToLookUp's name has; book: the answers the findings came from,
// which notes the questions a record to publish still needs answered.
// Nothing while an answer is still to come.
std::optional<std::vector<PublishStep>> RecordsToPublish(const DnsFindings& findings, const ThisMachine& machine,
                                                         const std::optional<NameAddresses>& mailHost,
                                                         AnswerBook& book);

}  // namespace bootwell
