#pragma once

#include "tools/devkit/ScratchFolder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

struct DovecotSettings {
    // The mailbox signs in, but whatever it deletes stays: DELE is taken,
    // and QUIT, which would expunge, is refused.
    bool RefuseExpunge = false;
};

// Dovecot, as Debian installs it, started from a configuration folder of
// its own in a scratch folder while the object lives: POP3 on a free
// loopback port, plain passwords, no TLS, and one mailbox whose Maildir
// Postfix may deliver into. Linux, as root.
class RunningDovecot {
public:
    static constexpr std::string_view Login = "admin";
    static constexpr std::string_view Password = "round trip pass";

    // Why Dovecot cannot be started here ("" where it can).
    static std::string MissingHere();

    explicit RunningDovecot(DovecotSettings settings = {});
    ~RunningDovecot();

    RunningDovecot(const RunningDovecot&) = delete;
    RunningDovecot& operator=(const RunningDovecot&) = delete;

    // Why it did not start ("" once it listens).
    const std::string& Error() const { return error_; }
    uint16_t Pop3Port() const { return pop3Port_; }

    // The mailbox's Maildir, ending in a separator, and the account that
    // owns it, which a delivery into it takes.
    std::string Maildir() const { return scratch_.PathOf("mail/admin/Maildir/"); }
    static uint32_t MailAccount();

    // The messages in the Maildir, new and seen alike, as files hold them.
    std::vector<std::string> Messages() const;

private:
    void Configure(const DovecotSettings& settings);
    void Start();
    void Stop();

    ScratchFolder scratch_;
    uint16_t pop3Port_ = 0;
    int masterPid_ = 0;
    std::string error_;
};

}  // namespace bootwell::test
