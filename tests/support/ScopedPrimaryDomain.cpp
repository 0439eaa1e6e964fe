/*
 * Sets the process-wide primary domain when built and clears it when destroyed, so the setting
 * lasts for one test's scope.
 */
#include "tests/support/ScopedPrimaryDomain.h"

#include "store/tables/PrimaryDomain.h"

namespace bootwell::test {

ScopedPrimaryDomain::ScopedPrimaryDomain(std::string_view name) { PrimaryDomain::Set(name); }

ScopedPrimaryDomain::~ScopedPrimaryDomain() { PrimaryDomain::Clear(); }

}  // namespace bootwell::test
