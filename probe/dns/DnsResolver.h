#pragma once

#include "probe/dns/DnsAnswer.h"

#include <chrono>
#include <string>
#include <vector>

namespace bootwell {

struct DnsReply {
    DnsQuestion Question;
    DnsAnswer Answer;
};

// Asks a DNS server questions that go out at once and answer in any order.
// The check is written against this, so that its tests can answer from a
// table instead of a server.
class DnsResolver {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~DnsResolver() = default;

    // Sends the question; its answer comes from a later Wait.
    virtual void Ask(const DnsQuestion& question) = 0;
    // Whether an answer is still to come from Wait.
    virtual bool Waiting() const = 0;
    // The answers that have come, once at least one has or the deadline has
    // passed. At the deadline every question still open is answered as
    // timed out, so that each question asked is answered exactly once.
    virtual std::vector<DnsReply> Wait(Clock::time_point deadline) = 0;
    // Whom it asks, for the report: "192.0.2.53:5353", or the servers of
    // the system's configuration; "" when they cannot be named.
    virtual std::string Server() const = 0;
};

}  // namespace bootwell
