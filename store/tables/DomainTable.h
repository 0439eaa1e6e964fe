#pragma once

#include "store/files/ServerFileNames.h"
#include "store/tables/ConfigFile.h"
#include "store/tables/DomainRecord.h"
#include "store/tables/PrimaryDomain.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace bootwell {

struct AddDomainResult : TableChange {
    // The domain was the first one made where none was primary: it is the
    // primary domain from now on, even where it could not be saved.
    bool BecamePrimary = false;
};

// The server's domains and domain aliases in "domain.cfg". Names compare
// ignoring the case of ASCII letters only.
class DomainTable : public ConfigFile {
public:
    static constexpr std::string_view FileName = DomainFileName;

    explicit DomainTable(std::string_view installDir, FileSaves& saves = FileSaves::Direct());

    bool FindDomain(std::string_view name);
    bool FindAliasDomain(std::string_view name);
    // Leaves the record untouched when the domain is not found.
    bool ReadDomain(std::string_view name, DomainRecord& record);
    // The first domain made where none is primary becomes the primary one
    // (type 1, whatever the record's type); once one is, a domain of type 1
    // is refused.
    AddDomainResult AddDomain(const DomainRecord& record, const PrimaryDomain& primary);
    // Writes the record's values as they stand, over whatever the file
    // holds for that domain by then.
    TableChange UpdateDomain(const DomainRecord& record);
    // Charges the named domain one more mailbox of that quota (in
    // kilobytes) and saves its counters; not saved, with no problem, when
    // it has no item.
    TableChange ChargeDomain(std::string_view name, uint32_t mailboxQuota);
    // The first domain whose type is 1; "" when there is none.
    std::string ReadPrimaryDomain();

private:
    // The record's fields after its type, set in the named domain's item
    // in the document; false when there is no such item.
    bool WriteCounters(const DomainRecord& record);
};

}  // namespace bootwell
