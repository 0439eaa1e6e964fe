#pragma once

#include "app/check/CheckOutcome.h"

#include <cstddef>
#include <string>

namespace bootwell {

// The check as monitoring plugins write it (Nagios, Icinga, Naemon,
// Zabbix and Checkmk run them):
//   BELLWICK <STATE> - <headline> | smtp=0.004123s;W;C;0 pop3=... admin=... http=... admin_cert_days=364;14:;0:
//   [<STATE>] <a line for each check>
// The first line stays short, as pagers and text messages keep it (the
// headline counts what is wrong, the lines say what), and its performance
// data reaches monitoring however little of the output a transport keeps.
// Its text holds no ';' and none of the signs Nagios drops from what its
// notifications pass on by default. Each service's seconds with
// the thresholds given (W and C, empty where not given) and 0 as its
// least, and the certificate's days with the ranges that alert below them;
// "U" where a value could not be measured. No line carries a '|' or a line
// break of its own, whatever a server said. An UNKNOWN that kept the
// checks from starting is the first line alone, saying why.
std::string PluginOutput(const CheckOutcome& outcome);

// How long a headline may be beside the first line's state.
std::size_t HeadlineRoom(CheckState state);

}  // namespace bootwell
