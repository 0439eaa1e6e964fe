/*
 * Decides whether a domain is another than the known primary one.
 */
#include "store/tables/PrimaryDomain.h"

#include "text/AsciiText.h"

namespace bootwell {

bool PrimaryDomain::IsOther(std::string_view domain) const
{
    return !name_.empty() && !EqualsIgnoringAsciiCase(name_, domain);
}

}  // namespace bootwell
