#pragma once

#include <string_view>

namespace bootwell {

// A host name that names this machine in the world: two labels at least,
// and not one of the names systems give a machine that has none
// (localhost, *.localdomain, *.local).
bool IsFullHostName(std::string_view name);

}  // namespace bootwell
