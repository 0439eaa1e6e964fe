#pragma once

#include "tools/loopback/LoopbackServer.h"

#include <string>

namespace bootwell {

class Maildrops;

// The stand-in's POP3 and SMTP, as the server's: they greet as it does and
// take a sign-in with a mailbox of the installation's userauth.cfg (its
// name, and "name@domain" outside the primary domain, as the tables store
// them), the password checked against the stored digest; the files are
// read anew for each command that needs them.

// POP3 (RFC 1939) over the maildrops: USER and PASS, then STAT, LIST, TOP,
// RETR, DELE, RSET, NOOP and QUIT, which removes what DELE marked.
LoopbackServer::Handler Pop3Service(std::string installDir, Maildrops& drops);

// SMTP: EHLO offers AUTH PLAIN and AUTH LOGIN, which check the mailbox as
// POP3 does; MAIL, RCPT, DATA and RSET take mail for the mailboxes of the
// installation's domains into the maildrops, from anyone. Mail for another
// domain is taken (and kept nowhere) from a client that signed in, and from
// any client where `relayOpen`: as the server relays where system.cfg did
// not require authentication when it started.
LoopbackServer::Handler SmtpService(std::string installDir, std::string hostName, Maildrops& drops, bool relayOpen);

}  // namespace bootwell
