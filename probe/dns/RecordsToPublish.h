#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/MailHost.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// What to publish so that every finding that is missing or wrong comes
// right, in zone-file form, so that the zone stays valid and nothing it
// holds is weakened:
// - a wrong record is removed (named as it is published, its strings split
//   where they are) before its replacement, never joined by a second one;
// - a replacement keeps what the record held (the senders an SPF record
//   allows, the tags of a DMARC record) and changes only what is wrong,
//   and never sets a weaker DMARC policy than the one in force;
// - nothing is added beside an alias (CNAME): a record whose owner is one
//   is to be edited at the end of its chain where that is a name of the
//   domain, and asked of whoever runs it where it is another domain's;
// - no name of another domain is added to, removed or repointed, nor a
//   name of the domain that holds another machine's address or an alias
//   while no exchange (see MailHost); today's exchange may be repointed
//   here, an alias there giving way to this machine's address;
// - every sender that SPF let pass through a record a step takes away
//   still passes, or a line names it;
// - address records only for public addresses; reverse names are asked
//   of whoever runs the address.
// An SPF record that will allow this machine once the mail records are put
// right (through "mx", say) is left as it is. host: the name mail is to go
// to, MailHost::Choose's; book: the answers the findings came from, which
// notes the questions a record to publish still needs answered. Nothing
// while an answer is still to come.
std::optional<std::vector<PublishStep>> RecordsToPublish(const DnsFindings& findings, const ThisMachine& machine,
                                                         const MailHost& host, AnswerBook& book);

}  // namespace bootwell
