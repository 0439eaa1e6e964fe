#include "app/setup/AccessFix.h"

#include "app/host/FileOwner.h"
#include "app/texts/DisplayTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

// Whom to run as: the owner or the administrator, and the administrator
// alone, plainly, where the two are one account.
TEST(AccessFix, NamesTheOwnerAndTheAdministratorOnceEach)
{
    const DisplayTexts texts({});
    const bool linux = AccessFixText == TextId::AccessFixRoot;
    const struct {
        std::string owner;
        std::string said;
    } cases[] = {
        {"bellwick", linux ? "domain.cfg belongs to bellwick: run bootwell as that account or as root."
                           : "domain.cfg belongs to bellwick: run bootwell as that account or as an administrator."},
        {linux ? "root" : "BUILTIN\\Administrators",
         linux ? "domain.cfg belongs to root: run bootwell as root."
               : "domain.cfg belongs to BUILTIN\\Administrators: run bootwell as an administrator."},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        EXPECT_EQ(AccessFixSentence(texts, {"domain.cfg", c.owner}), c.said);
    }
}

}  // namespace
}  // namespace bootwell
