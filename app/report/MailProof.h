#pragma once

#include "app/report/CheckState.h"
#include "app/report/TimeRange.h"
#include "app/setup/ServiceSweep.h"
#include "app/texts/ReasonTable.h"
#include "app/texts/StringTable.h"
#include "probe/MailRoundTrip.h"
#include "probe/RelayProbe.h"

#include <nlohmann/json_fwd.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class DisplayTexts;

// What the report, the check and --json say of the two proofs: that the
// relay is closed to clients that did not sign in, and that mail reaches
// the new mailbox.

// A relay verdict, or a round trip's outcome: its JSON name and the state
// the check gives it.
template <typename Outcome>
struct ProofRow {
    Outcome Is;
    std::string_view JsonName;
    CheckState State;
};
RowsByValue<ProofRow<RelayVerdict>> RelayVerdicts();
RowsByValue<ProofRow<RoundTripOutcome>> RoundTripOutcomes();

// The lines of a relay test, with the state of each for the check: the
// verdict, where the run or the check tested it, then AUTH as EHLO offers
// it; none where SMTP did not answer (its own line says so).
std::vector<CheckLine> RelayLines(const DisplayTexts& texts, const RelayFinding& relay);
// The lines of a round trip; `warning`, where given, makes a delivery whose
// time it alerts on a warning, `critical` critical.
std::vector<CheckLine> RoundTripLines(const DisplayTexts& texts, const RoundTripFinding& roundTrip,
                                      std::optional<TimeRange> warning = std::nullopt,
                                      std::optional<TimeRange> critical = std::nullopt);

// {"tested": true, "host", "port", "source", "verdict", "sender", "answer",
// "auth", "reason"} as far as they are known; {"tested": false, "verdict":
// "open-as-asked"} where the run opened the relay.
nlohmann::ordered_json RelayJson(const RelayFinding& relay);
nlohmann::ordered_json RelayOpenAsAskedJson();
// {"address", "outcome", "stage", "answer", "seconds", "sentSignedIn",
// "earlierRemoved", "reason"} as far as they are known.
nlohmann::ordered_json RoundTripJson(const RoundTripFinding& roundTrip);

// The seconds a round trip took, where it delivered.
std::optional<std::chrono::microseconds> DeliverySeconds(const RoundTripFinding& roundTrip);

}  // namespace bootwell
