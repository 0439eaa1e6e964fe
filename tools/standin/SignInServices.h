#pragma once

#include "tools/loopback/LoopbackServer.h"

#include <string>

namespace bootwell {

// The stand-in's POP3 and SMTP: they greet as the server does and take a
// sign-in with a mailbox of the installation's userauth.cfg (its name, and
// "name@domain" outside the primary domain, as the tables store them), the
// password checked against the stored digest; the files are read anew for
// each sign-in. Anything else is refused.

// USER and PASS, then QUIT.
LoopbackServer::Handler Pop3SignIn(std::string installDir);
// EHLO offers AUTH PLAIN and AUTH LOGIN when system.cfg requires SMTP
// authentication; AUTH checks them as POP3 does; QUIT.
LoopbackServer::Handler SmtpSignIn(std::string installDir, std::string hostName);

}  // namespace bootwell
