/*
 * Uses ExpectEveryFailedSaveKeepsTheFile to check that whenever saving system.cfg fails during
 * SetSmtpAuthentication, the file keeps its starting content and Saved reports the failure.
 */
#include "install/SystemConfig.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

TEST(SaveFault, SmtpSwitchThatCannotBeSavedKeepsTheFileAndSaysSo)
{
    // Starts from values that the switch to 1 and a new bounce address must change, so a save is
    // always attempted.
    const std::string original = test::SystemFile({{"smtp", "25", "0.0.0.0"}}, "0", "old@example.net");
    test::ExpectEveryFailedSaveKeepsTheFile("system.cfg", original, [](const std::string& installDir) {
        return SystemConfig(installDir).SetSmtpAuthentication(1, "postmaster@example.com").Saved;
    });
}

}  // namespace
}  // namespace bootwell
