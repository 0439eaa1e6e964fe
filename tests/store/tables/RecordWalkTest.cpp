#include "store/tables/RecordWalk.h"

#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

constexpr const char* FileName = "userauth.cfg";

// The text after a record with one field is added to the "user" container
// by `append`, and whether it was.
struct Appended {
    bool Added = false;
    std::string Text;

    bool operator==(const Appended&) const = default;
};

template <typename Append>
Appended AfterAppend(const std::string& text, Append append)
{
    const ScratchFolder install;
    install.WriteFile(FileName, text);
    ConfigFile file(install.Dir(), FileName);
    Appended result;
    result.Added = append(file);
    if (result.Added) {
        file.Document().AddChild("name", "new");
    }
    result.Text = file.Document().Text();
    return result;
}

// A walk that finds nothing leaves the last record at hand: the record added
// after it lands where AppendRecord puts it, byte for byte, whatever else the
// container holds or lacks.
TEST(RecordWalk, AppendAfterAFruitlessWalkLandsWhereAppendRecordPutsIt)
{
    for (const std::string text : {
             "<database><user><item><name>a</name></item><item><name>b</name></item></user><group/></database>",
             "<database><user><item/><note/></user></database>",
             "<database><user><item/><other/><item/></user></database>",
             "<database><user/></database>",
             "<database><user><note/></user></database>",
             "<database><user><item/></user><user><item/></user></database>",
             "<database><user><item><item/></item></user></database>",
             "<database><group/></database>",
             "<database><item/></database>",
         }) {
        SCOPED_TRACE(text);
        const Appended expected = AfterAppend(text, [](ConfigFile& file) {
            if (!file.OpenContainer("user")) {
                return false;
            }
            file.AppendRecord(RecordElement);
            return true;
        });
        const Appended walked = AfterAppend(text, [](ConfigFile& file) {
            EXPECT_FALSE(VisitRecords(file, "user", [](MarkupDocument&) { return false; }));
            return AppendAfterVisits(file, "user");
        });
        EXPECT_EQ(walked, expected);
    }
}

}  // namespace
}  // namespace bootwell
