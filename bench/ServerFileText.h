#pragma once

#include <cstdint>
#include <string>

namespace bootwell::bench {

// A busy server's record files, laid out as the server writes them: an XML
// declaration, one field a line, CR LF line ends.

// userauth.cfg with that many mailboxes (17 fields each, about 560 bytes),
// spread over DomainCount domains, plus a few user aliases and groups.
std::string MailboxFileText(int64_t mailboxes);

// domain.cfg with that many domains; the first is the primary one.
std::string DomainFileText(int64_t domains);

// system.cfg whose four services listen on 127.0.0.1 at the given ports.
std::string SystemFileText(const int (&ports)[4]);

// The names the files above hold: "user<n>" in "domain<n % domains>.example.test".
std::string MailboxName(int64_t n);
std::string DomainName(int64_t n);

}  // namespace bootwell::bench
