#pragma once

#include "probe/dns/DnsResolver.h"
#include "probe/dns/DnsServerAddress.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct ares_channeldata;

namespace bootwell {

// The resolver over c-ares: asks the server given, or those of the system's
// configuration (resolv.conf; on Windows the adapters' settings), over UDP,
// and again over TCP when an answer comes truncated; an answer still cut
// short over TCP is no answer. A question that gets no answer within
// firstTry is sent once more, with twice that to answer; SERVFAIL and
// REFUSED are answers of the server, not tried elsewhere. Nothing is kept
// between resolvers: every check asks afresh.
class AresResolver final : public DnsResolver {
public:
    AresResolver(const std::optional<DnsServerAddress>& server, std::chrono::milliseconds firstTry);
    ~AresResolver() override;

    AresResolver(const AresResolver&) = delete;
    AresResolver& operator=(const AresResolver&) = delete;

    void Ask(const DnsQuestion& question) override;
    bool Waiting() const override { return open_ > 0 || !arrived_.empty(); }
    std::vector<DnsReply> Wait(Clock::time_point deadline) override;
    std::string Server() const override { return server_; }

private:
    struct OpenQuestion;

    static void OnAnswer(void* argument, int status, int timeouts, unsigned char* message, int length);
    // Makes a channel with these flags, or says why it could not.
    ares_channeldata* OpenChannel(const std::optional<DnsServerAddress>& server, std::chrono::milliseconds firstTry,
                                  int flags);
    void AskOn(ares_channeldata* channel, const DnsQuestion& question, bool overTcp);
    // Waits for the channels' sockets until something happens or the time
    // given has passed, and lets c-ares handle it.
    void ProcessOnce(Clock::time_point until);
    std::string ConfiguredServers() const;

    // UDP only, a truncated answer handed to us as it came, so that what
    // TCP then says is told apart from it; and TCP only.
    ares_channeldata* channel_ = nullptr;
    ares_channeldata* tcpChannel_ = nullptr;
    // Why the channel could not be made: every question is answered so.
    DnsFailure broken_;
    std::string server_;
    std::vector<DnsReply> arrived_;
    std::size_t open_ = 0;
};

}  // namespace bootwell
