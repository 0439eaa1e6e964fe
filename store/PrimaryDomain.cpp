/*
 * Holds one process-wide name in a function-local static string, which every member reads or
 * changes.
 */
#include "store/PrimaryDomain.h"

namespace bootwell {

namespace {
std::string& Value()
{
    static std::string value;
    return value;
}
}  // namespace

std::string_view PrimaryDomain::Get() { return Value(); }

bool PrimaryDomain::IsEmpty() { return Value().empty(); }

// Longer names are cut to MaxLength.
void PrimaryDomain::Set(std::string_view name) { Value().assign(name.substr(0, MaxLength)); }

void PrimaryDomain::Clear() { Value().clear(); }

}  // namespace bootwell
