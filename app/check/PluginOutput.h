#pragma once

#include "app/check/CheckOutcome.h"

#include <string>

namespace bootwell {

// The check as monitoring plugins write it (Nagios, Icinga, Naemon,
// Zabbix and Checkmk run them):
//   BELLWICK <STATE> - <summary>
//   [<STATE>] <a line for each check>
//   ... | smtp=0.004123s;W;C;0 pop3=... admin=... http=... admin_cert_days=364;14:;0:
// The performance data follows the last line: each service's seconds with
// the thresholds given (W and C, empty where not given) and 0 as its
// least, and the certificate's days with the ranges that alert below them;
// "U" where a value could not be measured. No line carries a '|' or a line
// break of its own, whatever a server said. An UNKNOWN that kept the
// checks from starting is the first line alone, saying why.
std::string PluginOutput(const CheckOutcome& outcome);

}  // namespace bootwell
