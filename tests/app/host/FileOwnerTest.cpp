#include "app/host/FileOwner.h"

#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

// This test made both, so one account owns them.
TEST(FileOwner, NamesTheAccountThatOwnsAFileOrFolder)
{
    ScratchFolder folder;
    folder.WriteFile("domain.cfg", "text");

    const std::optional<std::string> file = FileOwner(folder.PathOf("domain.cfg"));
    const std::optional<std::string> itsFolder = FileOwner(folder.Dir());

    ASSERT_TRUE(file);
    EXPECT_FALSE(file->empty());
    EXPECT_EQ(itsFolder, file);
    EXPECT_FALSE(FileOwner(folder.PathOf("missing.cfg")));
}

}  // namespace
}  // namespace bootwell
