#pragma once

#include "probe/dns/DnsFindings.h"
#include "tools/loopback/DnsZone.h"

#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// A test's zones as whoever runs them would edit them: the records to
// publish taken as the report gives them, and written as zone files.
struct PublishedZone {
    std::vector<DnsZone::Record> Records;
    // Steps that do not fit the zone as it stands: a record to remove that
    // is not there as named, a step that cannot be taken by an edit.
    std::vector<std::string> Misfits;

    // Takes each step in order: removes, adds (at the end of an alias's
    // chain where the step says so), what another domain's owner is asked
    // for, and the reverse names a provider is asked for, in place of the
    // ones there.
    void Take(const std::vector<PublishStep>& steps);

    // The zone file of the records at or below the origin, with the SOA and
    // NS records a zone needs.
    std::string ZoneFile(std::string_view origin) const;
};

}  // namespace bootwell::test
