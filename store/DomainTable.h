#pragma once

#include "ConfigFile.h"
#include "DomainRecord.h"

#include <string>
#include <string_view>

namespace bootwell {

// The server's domains and domain aliases in "domain.cfg". Names compare
// ignoring the case of ASCII letters only.
class DomainTable : public ConfigFile {
public:
    static constexpr std::string_view FileName = "domain.cfg";

    explicit DomainTable(std::string_view installDir);

    bool FindDomain(std::string_view name);
    bool FindAliasDomain(std::string_view name);
    // Leaves the record untouched when the domain is not found.
    bool ReadDomain(std::string_view name, DomainRecord& record);
    // Sets PrimaryDomain when none is known yet.
    bool AddDomain(const DomainRecord& record);
    bool UpdateDomain(const DomainRecord& record);
    // The first domain whose type is 1; "" when there is none.
    std::string ReadPrimaryDomain();
};

}  // namespace bootwell
