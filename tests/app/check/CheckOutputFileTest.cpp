// --output: what the check found, in any of its forms, written whole to a
// file that a collector may read at any moment; and why, on standard
// output, where it could not be.
#include "tests/app/check/CheckFixture.h"

#include "app/cli/Unattended.h"
#include "tests/support/FailingFileSystem.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace bootwell {
namespace {

using test::CheckFixture;
using test::FailingFileSystem;

class CheckOutputFile : public CheckFixture {
protected:
    // The names in the output's folder: the file alone, once a write has
    // ended, whether it was made or not.
    std::vector<std::string> NamesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder.Dir()))) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    ScratchFolder folder;
    const std::string output = folder.PathOf("bellwick.prom");
    const std::string lastResult = "bellwick_check_state 2\n";
};

TEST_F(CheckOutputFile, EachFormReplacesTheFileAndNothingIsPrinted)
{
    Serve();
    const struct {
        const char* form;
        CheckFormat format;
    } forms[] = {{"plugin", CheckFormat::Plugin}, {"json", CheckFormat::Json}, {"prometheus", CheckFormat::Prometheus}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        folder.WriteFile("bellwick.prom", lastResult);
        options.Format = form.format;
        options.Output = output;

        const Checked checked = Check();

        EXPECT_EQ(checked.ExitCode, 0);
        EXPECT_EQ(checked.Out, "");
        EXPECT_EQ(checked.Err, "");
        const std::string written = folder.ReadFile("bellwick.prom");
        if (form.format == CheckFormat::Json) {
            EXPECT_EQ(nlohmann::json::parse(written)["state"], "OK") << written;
        } else if (form.format == CheckFormat::Prometheus) {
            EXPECT_NE(written.find("\nbellwick_check_state 0\n"), std::string::npos) << written;
            EXPECT_NE(written.find("bellwick_service_up{service=\"http\"} 1\n"), std::string::npos) << written;
        } else {
            EXPECT_EQ(test::ReadPluginOutput(written).State, "OK") << written;
        }
        EXPECT_EQ(written.find('\r'), std::string::npos) << "the file's lines end as its format has them";
        EXPECT_EQ(NamesInFolder(), std::vector<std::string>{"bellwick.prom"});
    }
}

// A check that cannot leave its result where monitoring reads it says why
// where it was started, as a check that could not tell, in its form; the
// last result stays as it was.
TEST_F(CheckOutputFile, WhatCannotBeWrittenIsUnknownWithTheReasonOnStandardOutput)
{
    Serve();
    folder.WriteFile("bellwick.prom", lastResult);
    folder.WriteFile("taken/bellwick.prom/placeholder", "");
    const struct {
        std::string output;
        std::string summary;
    } cases[] = {
        {folder.PathOf("gone/bellwick.prom"), "cannot write " + folder.PathOf("gone/bellwick.prom") + ": the folder " +
                                                  folder.PathOf("gone") + " does not exist"},
        {folder.PathOf("taken/bellwick.prom"),
         "cannot write " + folder.PathOf("taken/bellwick.prom") + ": it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        options.Output = c.output;
        options.Format = CheckFormat::Plugin;

        const Checked plugin = Check();

        EXPECT_EQ(plugin.ExitCode, 3);
        EXPECT_EQ(plugin.Reading.State, "UNKNOWN") << plugin.Out;
        EXPECT_EQ(plugin.Reading.Summary, c.summary);

        options.Format = CheckFormat::Json;
        const Checked json = Check();

        EXPECT_EQ(json.ExitCode, 3);
        EXPECT_EQ(nlohmann::json::parse(json.Out)["summary"], c.summary) << json.Out;
    }
    EXPECT_EQ(folder.ReadFile("bellwick.prom"), lastResult);
    EXPECT_FALSE(folder.Exists("gone"));
}

// Killed half-way or cut short by the system, a write leaves the file as
// the last whole result, and nothing of its own beside it.
TEST_F(CheckOutputFile, AFailedStepLeavesTheLastWholeFile)
{
    Serve();
    options.Format = CheckFormat::Prometheus;
    options.Output = output;
    const struct {
        FailingFileSystem::Call call;
        FailingFileSystem::Error error;
    } cases[] = {
        {FailingFileSystem::Call::Create, FailingFileSystem::Error::AccessDenied},
        {FailingFileSystem::Call::Write, FailingFileSystem::Error::DiskFull},
        {FailingFileSystem::Call::Flush, FailingFileSystem::Error::IoError},
        {FailingFileSystem::Call::Rename, FailingFileSystem::Error::SharingViolation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        folder.WriteFile("bellwick.prom", lastResult);
        Checked checked;
        {
            FailingFileSystem files;
            files.FailUnder(c.call, folder.Dir(), c.error);
            checked = Check();
            EXPECT_GT(files.FailureCount(), 0);
        }

        EXPECT_EQ(checked.ExitCode, 3);
        EXPECT_TRUE(checked.Out.starts_with("# BELLWICK UNKNOWN - cannot write " + output + ": ")) << checked.Out;
        EXPECT_NE(checked.Out.find("\nbellwick_check_state 3\n"), std::string::npos) << checked.Out;
        EXPECT_EQ(folder.ReadFile("bellwick.prom"), lastResult);
        EXPECT_EQ(NamesInFolder(), std::vector<std::string>{"bellwick.prom"});
    }
}

// A check refused for its arguments says so where its result goes, or the
// last result would stand there as if it were new.
TEST_F(CheckOutputFile, RefusedArgumentsAreWrittenWhereTheResultGoes)
{
    const std::string assigned = "--output=" + output;
    const struct {
        std::vector<std::string_view> arguments;
        std::string firstLine;
        bool toFile;
    } cases[] = {
        {{"--check", "--prometheus", "--output", output, "--warning", "soon"},
         "# BELLWICK UNKNOWN - --warning 'soon': seconds above 0 and at most 120, with at most six decimals (0.5), "
         "or a range of them (0:2, @2:), for the services, a service's own (smtp=0.5), or delivery=RANGE for the "
         "round trip, apart by commas (1,admin=@2:,delivery=30)\n",
         true},
        {{"--check", assigned, "--prometheus", "--bogus"}, "# BELLWICK UNKNOWN - unknown argument '--bogus'\n", true},
        // Without one file named, it is said where it always is.
        {{"--check", "--prometheus", "--output", output, "--output", output},
         "# BELLWICK UNKNOWN - --output is given twice\n",
         false},
        {{"--check", "--prometheus", "--output"}, "# BELLWICK UNKNOWN - --output needs a value\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        folder.WriteFile("bellwick.prom", lastResult);
        test::TemporaryStream in;
        test::TemporaryStream out;
        test::TemporaryStream err;

        EXPECT_EQ(RunCommandLine(c.arguments, in.Get(), out.Get(), err.Get()), 3);

        const std::string written = c.toFile ? folder.ReadFile("bellwick.prom") : out.Contents();
        EXPECT_TRUE(written.starts_with(c.firstLine)) << written;
        EXPECT_TRUE(written.ends_with("\nbellwick_check_state 3\n")) << written;
        EXPECT_EQ(c.toFile ? out.Contents() : folder.ReadFile("bellwick.prom"), c.toFile ? "" : lastResult);
    }
}

}  // namespace
}  // namespace bootwell
