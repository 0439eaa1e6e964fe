#include "wide/LongPath.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

TEST(LongPath, DrivesAndSharesTakeTheirLongForm)
{
    const struct {
        std::u16string full;
        std::u16string longForm;
    } cases[] = {
        {u"C:\\Program Files\\Bellwick\\server\\domain.cfg", u"\\\\?\\C:\\Program Files\\Bellwick\\server\\domain.cfg"},
        {u"z:\\", u"\\\\?\\z:\\"},
        {u"C:\\\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC\\W",
         u"\\\\?\\C:\\\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC\\W"},
        {u"\\\\mail1\\Bellwick\\server", u"\\\\?\\UNC\\mail1\\Bellwick\\server"},
        // Already the system's own: a second prefix would name another path.
        {u"\\\\?\\C:\\server", u"\\\\?\\C:\\server"},
        {u"\\\\?\\UNC\\mail1\\share", u"\\\\?\\UNC\\mail1\\share"},
        {u"\\\\.\\NUL", u"\\\\.\\NUL"},
        {u"\\\\.\\pipe\\bootwell", u"\\\\.\\pipe\\bootwell"},
        {u"\\??\\C:\\server", u"\\??\\C:\\server"},
        // No full path: the long form would take it as it stands, wrongly.
        {u"domain.cfg", u"domain.cfg"},
        {u"C:domain.cfg", u"C:domain.cfg"},
        {u"\\server\\domain.cfg", u"\\server\\domain.cfg"},
        {u"\\\\\\server", u"\\\\\\server"},
        {u"\\\\", u"\\\\"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.full.begin(), c.full.end()));
        EXPECT_EQ(LongPathForm(c.full), c.longForm);
    }
}

TEST(LongPath, TheShownFormIsThePathAsAUserWritesIt)
{
    const struct {
        std::u16string path;
        std::u16string shown;
    } cases[] = {
        {u"\\\\?\\C:\\Program Files\\Bellwick", u"C:\\Program Files\\Bellwick"},
        {u"\\\\?\\C:", u"C:"},
        {u"\\\\?\\UNC\\mail1\\Bellwick\\server", u"\\\\mail1\\Bellwick\\server"},
        {u"\\\\?\\unc\\mail1\\share", u"\\\\mail1\\share"},
        // A volume has no other name a user could write.
        {u"\\\\?\\Volume{0b6a2e1c-0000-0000-0000-100000000000}\\server",
         u"\\\\?\\Volume{0b6a2e1c-0000-0000-0000-100000000000}\\server"},
        {u"\\\\?\\UNCLE\\x", u"\\\\?\\UNCLE\\x"},
        {u"C:\\server", u"C:\\server"},
        {u"\\\\mail1\\share", u"\\\\mail1\\share"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(ShownPathForm(c.path), c.shown);
        EXPECT_EQ(ShownPathForm(LongPathForm(c.shown)), c.shown);
    }
}

}  // namespace
}  // namespace bootwell
