#include "probe/dns/OrganisationalDomain.h"

#include "domain/DomainName.h"

#include <libpsl.h>

namespace bootwell {

std::optional<std::string> OrganisationalDomain(std::string_view domain)
{
    // The built-in list lives as long as the library; it is never freed.
    const psl_ctx_t* list = psl_builtin();
    const std::string folded = FoldedDnsName(domain);
    const char* registered = list != nullptr ? psl_registrable_domain(list, folded.c_str()) : nullptr;
    if (registered == nullptr) {
        return std::nullopt;
    }
    return std::string(registered);
}

}  // namespace bootwell
