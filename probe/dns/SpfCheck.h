#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <string_view>

namespace bootwell {

// The domain's SPF record and, for each public address of this machine (or
// the public address it cannot know, when it has only private ones),
// whether the record allows it: RFC 7208's check_host() for ip4, ip6, a,
// mx, include, redirect and all, with its limits of ten look-ups, ten MX
// names and two void look-ups. Nothing while an answer it needs is still
// to come.
std::optional<SpfFinding> CheckSpf(std::string_view domain, const ThisMachine& machine, AnswerBook& book);

// check_host() for one address (nothing: the public address that cannot be
// known) on its own; nothing while an answer is still to come.
std::optional<SpfOutcome> CheckSpfHost(std::string_view domain, const std::optional<IpAddress>& address,
                                       AnswerBook& book);

}  // namespace bootwell
