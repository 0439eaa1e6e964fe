#pragma once

#include <sys/types.h>

#include <string>

namespace bootwell {

// The account's name as the system knows it ("bellwick"), or its number
// where it has none.
std::string AccountName(uid_t account);

}  // namespace bootwell
