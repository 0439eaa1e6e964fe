#pragma once

#include "tools/devkit/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

struct PostfixSettings {
    // The clients Postfix relays for without a sign-in (mynetworks); ""
    // for none, loopback included.
    std::string TrustedNetworks = "127.0.0.0/8";
    // The mailbox it takes mail for, in its domain, and the Maildir it
    // delivers that mail into as the account that owns it.
    std::string Mailbox;
    std::string Maildir;
    uint32_t MailAccount = 0;
    // The mailbox is unknown to it: RCPT TO it is refused.
    bool MailboxUnknown = false;
    // Mail it accepts stays in its queue until Release().
    bool DeferDelivery = false;
};

// Postfix, as Debian installs it, started from a configuration folder of
// its own (postfix -c) with its queue and data in a scratch folder while
// the object lives: smtpd on a free port of 127.0.0.1, no DNS and no
// look-up of the client's name, no TLS, no AUTH. Linux, as root.
class RunningPostfix {
public:
    static constexpr std::string_view Domain = "example.com";

    // Why Postfix cannot be started here ("" where it can).
    static std::string MissingHere();

    explicit RunningPostfix(PostfixSettings settings);
    ~RunningPostfix();

    RunningPostfix(const RunningPostfix&) = delete;
    RunningPostfix& operator=(const RunningPostfix&) = delete;

    // Why it did not start ("" once it listens).
    const std::string& Error() const { return error_; }
    uint16_t SmtpPort() const { return smtpPort_; }

    // Delivers what it kept (DeferDelivery) at once, and all mail from now
    // on; whether it could be told so.
    bool Release();

    // What smtpd logged as each client hung up: the client, as it saw it,
    // and the commands it took, as "unknown[127.0.0.1] ehlo=1 mail=2
    // rcpt=0/2 rset=2 quit=1 commands=6/8". Waits a little for `awaited`
    // of them, since its log is written by a process of its own.
    std::vector<std::string> SessionSummaries(std::size_t awaited) const;
    // The messages in its queue, whatever their state.
    std::size_t Queued() const;
    // Whether its queue is empty, or soon becomes so: smtpd makes a queue
    // file as a transaction begins, which goes a moment after the client
    // resets it, as a delivered message's does after its delivery.
    bool QueueEmpties() const;

private:
    void Configure();
    void Start();
    std::string Command(const std::vector<std::string>& arguments) const;

    PostfixSettings settings_;
    ScratchFolder scratch_;
    uint16_t smtpPort_ = 0;
    int masterPid_ = 0;
    std::string error_;
};

}  // namespace bootwell::test
