#include "path/FilePath.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bootwell {
namespace {

// A path is taken apart where the platform's own calls would: at "/"
// everywhere, on Windows at "\" too, where a drive's own folder keeps its
// separator; on Linux a "\" is part of a name.
TEST(FilePlatform, PathsAreTakenApartAtThePlatformsSeparators)
{
    struct Case {
        std::string path;
        std::string folder;
        std::string name;
        std::string beside;  // "new" in the folder that holds the path
    };
    std::vector<Case> cases = {
        {"domain.cfg", ".", "domain.cfg", "new"},
        {"/domain.cfg", "/", "domain.cfg", "/new"},
        {"/srv/mail/domain.cfg", "/srv/mail", "domain.cfg", "/srv/mail/new"},
        {"srv/mail/", "srv/mail", "", "srv/mail/new"},
    };
    if (PathsBeginWithDrives) {
        cases.push_back({"C:\\domain.cfg", "C:\\", "domain.cfg", "C:\\new"});
        cases.push_back({"C:/mail\\domain.cfg", "C:/mail", "domain.cfg", "C:/mail\\new"});
        cases.push_back({"mail\\domain.cfg", "mail", "domain.cfg", "mail\\new"});
    } else {
        cases.push_back({"mail\\domain.cfg", ".", "mail\\domain.cfg", "new"});
        cases.push_back({"C:/domain.cfg", "C:", "domain.cfg", "C:/new"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(NameOf(c.path), c.name);
        EXPECT_EQ(PathBeside(c.path, "new"), c.beside);
    }
}

TEST(FilePlatform, PathInPutsOneSeparatorBetweenFolderAndName)
{
    const std::string separator(1, PathSeparators.front());
    EXPECT_EQ(PathIn("", "domain.cfg"), "domain.cfg");
    EXPECT_EQ(PathIn("/srv/mail", "domain.cfg"), "/srv/mail" + separator + "domain.cfg");
    EXPECT_EQ(PathIn("/srv/mail/", "domain.cfg"), "/srv/mail/domain.cfg");
    EXPECT_EQ(PathIn("mail\\", "domain.cfg"), PathsBeginWithDrives ? "mail\\domain.cfg" : "mail\\/domain.cfg");
}

}  // namespace
}  // namespace bootwell
