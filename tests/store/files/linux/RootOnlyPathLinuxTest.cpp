// What a wizard run as root runs and reads first: nobody but root may have
// put it in its place, along the whole way to it.
#include "store/files/RootOnlyPath.h"

#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace bootwell {
namespace {

constexpr uid_t Other = 5002;

TEST(RootOnlyPath, EveryNameOnTheWayMustBeRootsAlone)
{
    // Only root can hand a file to another account with lchown, so without root the test is
    // skipped rather than failed.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give files to other accounts";
    }
    struct Case {
        const char* what;
        std::function<void(const ScratchFolder&)> plant;
        // The expected report names the first place on the way that someone other than root could
        // change.
        const char* refused;  // the name refused, relative to the scratch folder; nullptr where none
    };
    // Sets the owner without following a link, with group 0, and sets the mode only when it is not
    // 0; the link cases pass 0 because chmod would follow the link to its target.
    const auto give = [](const std::string& path, uid_t owner, mode_t mode) {
        ASSERT_EQ(lchown(path.c_str(), owner, 0), 0);
        if (mode != 0) {
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
        }
    };
    // Each case starts from bin and bin/bootwell, both root's and 0755, and changes one thing.
    const Case cases[] = {
        {"root's file in root's folders", [](const ScratchFolder&) {}, nullptr},
        {"a folder the group may write", [&](const ScratchFolder& scratch) { give(scratch.PathOf("bin"), 0, 0775); },
         "bin"},
        {"a folder of another account's",
         [&](const ScratchFolder& scratch) { give(scratch.PathOf("bin"), Other, 0755); }, "bin"},
        {"the file of another account's",
         [&](const ScratchFolder& scratch) { give(scratch.PathOf("bin/bootwell"), Other, 0755); }, "bin/bootwell"},
        {"the file others may write",
         [&](const ScratchFolder& scratch) { give(scratch.PathOf("bin/bootwell"), 0, 0757); }, "bin/bootwell"},
        {"root's entry in a sticky folder all may write",
         [&](const ScratchFolder& scratch) { give(scratch.PathOf("bin"), 0, 01777); }, nullptr},
        {"another's entry in a sticky folder",
         [&](const ScratchFolder& scratch) {
             // With the sticky bit (01777), a folder anyone may write is still accepted, but only
             // for an entry root owns.
             give(scratch.PathOf("bin"), 0, 01777);
             give(scratch.PathOf("bin/bootwell"), Other, 0755);
         },
         "bin/bootwell"},
        {"root's link to root's file",
         [&](const ScratchFolder& scratch) {
             ASSERT_EQ(rename(scratch.PathOf("bin/bootwell").c_str(), scratch.PathOf("bin/real").c_str()), 0);
             // The relative link resolves inside bin, so both the link and its target real are on
             // the way.
             ASSERT_EQ(symlink("real", scratch.PathOf("bin/bootwell").c_str()), 0);
         },
         nullptr},
        {"another's link to root's file",
         [&](const ScratchFolder& scratch) {
             ASSERT_EQ(rename(scratch.PathOf("bin/bootwell").c_str(), scratch.PathOf("bin/real").c_str()), 0);
             ASSERT_EQ(symlink("real", scratch.PathOf("bin/bootwell").c_str()), 0);
             // Only the link's owner changes, while the file it points to stays root's.
             give(scratch.PathOf("bin/bootwell"), Other, 0);
         },
         "bin/bootwell"},
        {"root's link on to another's folder",
         [&](const ScratchFolder& scratch) {
             scratch.WriteFile("theirs/bootwell", "");
             give(scratch.PathOf("theirs"), Other, 0755);
             ASSERT_EQ(unlink(scratch.PathOf("bin/bootwell").c_str()), 0);
             // The link leads out of bin into theirs, so the refused name is that folder, not the
             // link or the file inside it.
             ASSERT_EQ(symlink("../theirs/bootwell", scratch.PathOf("bin/bootwell").c_str()), 0);
         },
         "theirs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        // WriteFile also makes bin, and give then resets both to root's 0755 before the case
        // changes one of them.
        scratch.WriteFile("bin/bootwell", "");
        give(scratch.PathOf("bin"), 0, 0755);
        give(scratch.PathOf("bin/bootwell"), 0, 0755);
        c.plant(scratch);

        const FileProblem problem = ProveOnlyRootCanReplace(scratch.PathOf("bin/bootwell"));

        if (c.refused == nullptr) {
            // The system's message is printed only when this expectation fails, to show why the
            // path was refused.
            EXPECT_FALSE(problem) << problem.SystemMessage();
            continue;
        }
        // ASSERT rather than EXPECT, because Refused is dereferenced on the next lines.
        ASSERT_TRUE(problem.Refused);
        EXPECT_EQ(problem.Refused->Is, Refusal::Why::NotRootOnly);
        EXPECT_EQ(problem.Refused->Path, scratch.PathOf(c.refused));
    }
}

TEST(RootOnlyPath, NothingThereIsMissing)
{
    ScratchFolder scratch;
    // A path whose folders do not exist is reported as Missing, not as refused, and this needs no
    // root.
    EXPECT_EQ(ProveOnlyRootCanReplace(scratch.PathOf("no/such/file")).Error, FileError::Missing);
}

}  // namespace
}  // namespace bootwell
