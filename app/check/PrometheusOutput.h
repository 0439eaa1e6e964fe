#pragma once

#include "app/check/CheckOutcome.h"

#include <string>

namespace bootwell {

// The check's figures in Prometheus's text exposition format, for
// node_exporter's textfile collector; each family with its # HELP and
// # TYPE lines, all of them gauges:
//   bellwick_check_state                          0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN
//   bellwick_service_up{service="smtp"}           1 answered as the server, 0 not
//   bellwick_service_response_seconds{service=...} only for a service that answered
//   bellwick_signin_ok{service="pop3"}            only with a mailbox to sign in with
//   bellwick_dns_answered                         1 every DNS question answered, 0 not; only with DNS asked
//   bellwick_admin_cert_expiry_timestamp_seconds  only where a certificate was read
// A family without a sample is left out. UNKNOWN begins with a comment
// line that says why; one that kept the checks from starting gives the
// state alone.
std::string PrometheusOutput(const CheckOutcome& outcome);

}  // namespace bootwell
