#include "store/tables/ConfigFile.h"
#include "tests/support/FailingFileSystem.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

using Call = test::FailingFileSystem::Call;

constexpr const char* FileName = "domain.cfg";

// Appends a record with two fields, the way the tables do.
bool AppendItem(ConfigFile& file, std::string_view container, std::string_view name)
{
    if (!file.OpenContainer(container)) {
        return false;
    }
    file.AppendRecord("item");
    MarkupDocument& document = file.Document();
    return document.AddChild("name", name) && document.AddChild("description", "") && file.Save().Saved;
}

TEST(ConfigFile, BuildsItsPathFromTheInstallationFolder)
{
    ScratchFolder install;
    install.WriteFile(FileName, "<database/>");
    const ConfigFile file(install.Dir(), FileName);
    EXPECT_EQ(file.Path(), install.PathOf(FileName));
}

TEST(ConfigFile, AppendKeepsTheDeclarationAndLineEndsByteForByte)
{
    ScratchFolder install;
    install.WriteFile(FileName,
                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                      "<database>\r\n"
                      "\t<domain>\r\n"
                      "\t\t<item>\r\n"
                      "\t\t\t<name>first.test</name>\r\n"
                      "\t\t</item>\r\n"
                      "\t\t<note>not a record</note>\r\n"
                      "\t</domain>\r\n"
                      "</database>\r\n");
    ConfigFile file(install.Dir(), FileName);
    ASSERT_TRUE(AppendItem(file, "domain", "second.test"));
    EXPECT_EQ(install.ReadFile(FileName),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
              "<database>\r\n"
              "\t<domain>\r\n"
              "\t\t<item>\r\n"
              "\t\t\t<name>first.test</name>\r\n"
              "\t\t</item>\r\n"
              "\t\t<item>\r\n"
              "<name>second.test</name>\r\n"
              "<description/>\r\n"
              "</item>\r\n"
              "<note>not a record</note>\r\n"
              "\t</domain>\r\n"
              "</database>\r\n");
}

TEST(ConfigFile, FirstRecordOpensAnEmptyContainer)
{
    ScratchFolder install;
    install.WriteFile(FileName, "<database>\r\n<domain/>\r\n<domainalias/>\r\n</database>\r\n");
    ConfigFile file(install.Dir(), FileName);
    ASSERT_TRUE(AppendItem(file, "domain", "first.test"));
    EXPECT_EQ(install.ReadFile(FileName),
              "<database>\r\n"
              "<domain>\r\n"
              "<item>\r\n"
              "<name>first.test</name>\r\n"
              "<description/>\r\n"
              "</item>\r\n"
              "</domain>\r\n"
              "<domainalias/>\r\n"
              "</database>\r\n");
}

TEST(ConfigFile, RecordGoesAfterTheLastChildWhenTheContainerHasNoRecord)
{
    ScratchFolder install;
    install.WriteFile(FileName, "<database><domain><note/></domain></database>");
    ConfigFile file(install.Dir(), FileName);
    ASSERT_TRUE(AppendItem(file, "domain", "x"));
    EXPECT_EQ(install.ReadFile(FileName),
              "<database><domain><note/><item>\r\n<name>x</name>\r\n<description/>\r\n</item>\r\n</domain></database>");
}

TEST(ConfigFile, UsesOnlyTheFirstOfTwoSameNamedContainers)
{
    ScratchFolder install;
    install.WriteFile(FileName, "<database><other/><domain/><domain/></database>");
    ConfigFile file(install.Dir(), FileName);
    ASSERT_TRUE(AppendItem(file, "domain", "x"));
    EXPECT_EQ(install.ReadFile(FileName),
              "<database><other/><domain>\r\n<item>\r\n<name>x</name>\r\n"
              "<description/>\r\n</item>\r\n</domain><domain/></database>");
    EXPECT_FALSE(file.OpenContainer("missing"));
    EXPECT_TRUE(file.OpenContainer("other"));
}

TEST(ConfigFile, RootOfAnotherNameMakesEveryOperationFail)
{
    for (const char* root : {"Database", "DATABASE", "config"}) {
        ScratchFolder install;
        const std::string text = std::string("<") + root + "><domain/></" + root + ">";
        install.WriteFile(FileName, text);
        ConfigFile file(install.Dir(), FileName);
        EXPECT_FALSE(file.OpenContainer("domain")) << root;
        file.AppendRecord("item");
        EXPECT_EQ(file.Document().Text(), text) << root;
        EXPECT_EQ(install.ReadFile(FileName), text) << root;
    }
}

TEST(ConfigFile, UnusableFileIsNeverWritten)
{
    using namespace std::string_view_literals;
    const struct {
        const char* what;
        bool exists;
        std::string_view bytes;
    } files[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"malformed", true, "<database><domain></database>"},
        {"holding a NUL", true, "<database><domain/>\0</database>"sv},
    };
    for (const auto& f : files) {
        ScratchFolder install;
        if (f.exists) {
            install.WriteFile(FileName, f.bytes);
        }
        ConfigFile file(install.Dir(), FileName);
        EXPECT_FALSE(file.OpenContainer("domain")) << f.what;
        file.AppendRecord("item");
        EXPECT_FALSE(file.Document().AddChild("name", "x")) << f.what;
        EXPECT_FALSE(file.Save().Saved) << f.what;
        EXPECT_EQ(install.Exists(FileName), f.exists) << f.what;
        EXPECT_EQ(install.ReadFile(FileName), f.bytes) << f.what;
    }
}

TEST(ConfigFile, SaveToAReadOnlyFileFailsAndKeepsIt)
{
    ScratchFolder install;
    const std::string text = "<database><domain/></database>";
    install.WriteFile(FileName, text);
    ConfigFile file(install.Dir(), FileName);
    test::FailingFileSystem files;
    files.FailAt(Call::OpenForWriting, install.PathOf(FileName));
    EXPECT_FALSE(AppendItem(file, "domain", "x"));
    EXPECT_NE(file.Document().Text(), text);  // the change stays in memory only
    EXPECT_EQ(install.ReadFile(FileName), text);
}

TEST(ConfigFile, ReadsEmptyAndAbsentFieldsAlike)
{
    ScratchFolder install;
    install.WriteFile(FileName, "<database><domain><item><name>x</name><description/></item></domain></database>");
    ConfigFile file(install.Dir(), FileName);
    ASSERT_TRUE(file.OpenContainer("domain"));
    MarkupDocument& document = file.Document();
    ASSERT_TRUE(document.EnterChild());
    ASSERT_TRUE(document.FindChild("description"));
    EXPECT_EQ(document.ChildData(), "");
    document.ClearChild();
    EXPECT_FALSE(document.FindChild("absent"));
    EXPECT_EQ(document.ChildData(), "");
}

}  // namespace
}  // namespace bootwell
