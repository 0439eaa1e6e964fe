#pragma once

#include "app/host/FileOwner.h"
#include "app/texts/StringTable.h"

#include <string>
#include <string_view>

namespace bootwell::test {

// The sentence after a line of a change this account was denied: who owns
// what was denied at `path` (a file the test made: the test's own account)
// and whom to run as instead, the platform's administrator among them.
inline std::string ExpectedAccessFix(std::string_view what, const std::string& path)
{
    const std::string_view administrator = AccessFixText == TextId::AccessFixRoot ? "root" : "an administrator";
    const std::string owner = FileOwner(path).value_or("?");
    const std::string_view whom = IsAdministratorAccount(owner) ? "" : "that account or as ";
    return std::string(what) + " belongs to " + owner + ": run bootwell as " + std::string(whom) +
           std::string(administrator) + ".";
}

}  // namespace bootwell::test
