/*
 * Checks the command-line parser against tables of arguments and the layout of its usage text.
 * Each accepted row must parse to exactly the expected options. Each refused row must give no
 * options and exactly the expected error text, word for word. RunFor builds the options of an
 * unattended run and With copies options and applies one change, so the rows read as small
 * differences from a few shared values. SameOptions decides whether a parse matched.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace bootwell {
namespace {

// Takes the vector by value, so each row's braced list of arguments can be handed straight in.
ParsedArguments Parse(std::vector<std::string_view> arguments) { return ParseArguments(arguments); }

// Sets what every unattended run needs. Every other field keeps its default; the last check of the
// first test pins the time-out's default.
UnattendedOptions RunFor(std::string mailbox, std::string domain)
{
    UnattendedOptions options;
    options.Unattended = true;
    options.Mailbox = std::move(mailbox);
    options.Domain = std::move(domain);
    return options;
}

// Takes the options by value, so the shared admin options stay as they are for the rows after this
// one.
template <typename Change>
UnattendedOptions With(UnattendedOptions options, Change change)
{
    change(options);
    return options;
}

// Only the fields listed here are compared. A field the parser sets but this list leaves out could
// never make a row fail.
bool SameOptions(const UnattendedOptions& a, const UnattendedOptions& b)
{
    return a.Help == b.Help && a.Version == b.Version && a.Unattended == b.Unattended && a.OpenRelay == b.OpenRelay &&
           a.Json == b.Json && a.DryRun == b.DryRun && a.Undo == b.Undo && a.Mailbox == b.Mailbox &&
           a.Domain == b.Domain && a.TimeoutSeconds == b.TimeoutSeconds;
}

TEST(CommandLine, TakesEachOptionWithItsValueInAnyOrder)
{
    // Most accepted rows differ from these options only in the flags they add.
    const UnattendedOptions admin = RunFor("admin", "example.com");
    const struct {
        std::vector<std::string_view> arguments;
        UnattendedOptions options;
    } cases[] = {
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com"}, admin},
        {{"--domain", "example.com", "--mailbox", "admin", "--unattended"}, admin},
        // As people type them: a value after '='.
        {{"--unattended", "--mailbox=admin", "--domain=example.com"}, admin},
        // After '=' the value is what follows, whatever it looks like.
        {{"--unattended", "--mailbox=--x", "--domain=a=b"}, RunFor("--x", "a=b")},
        // A value that merely begins with '-' is no option of ours.
        {{"--unattended", "--mailbox", "-x", "--domain", "example.com"}, RunFor("-x", "example.com")},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--open-relay", "--json", "--dry-run"},
         With(admin,
              [](UnattendedOptions& o) {
                  o.OpenRelay = true;
                  o.Json = true;
                  o.DryRun = true;
              })},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout", "7"},
         With(admin, [](UnattendedOptions& o) { o.TimeoutSeconds = 7; })},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout=120"}, admin},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout=1"},
         With(admin, [](UnattendedOptions& o) { o.TimeoutSeconds = 1; })},
        {{"--undo"}, With({}, [](UnattendedOptions& o) { o.Undo = true; })},
        {{"--help"}, With({}, [](UnattendedOptions& o) { o.Help = true; })},
        {{"-h"}, With({}, [](UnattendedOptions& o) { o.Help = true; })},
        {{"--version"}, With({}, [](UnattendedOptions& o) { o.Version = true; })},
    };
    // Every row is parsed on its own, so one row's options cannot leak into the next.
    for (const auto& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        // Stops at the first row that fails to parse, naming its first argument and the parser's
        // error; the comparison below would otherwise read an empty result.
        ASSERT_TRUE(parsed.Options) << c.arguments.front() << ": " << parsed.Error;
        EXPECT_TRUE(SameOptions(*parsed.Options, c.options)) << testing::PrintToString(c.arguments);
    }
    // The default is 120, which is why the row with --timeout=120 expects the plain admin options.
    EXPECT_EQ(RunFor("a", "b").TimeoutSeconds, 120);
}

TEST(CommandLine, WrongArgumentsAreNamedInTheProgramsOwnWords)
{
    // The messages are the program's own words for the user, so a changed word in the parser fails
    // its row here.
    const struct {
        std::vector<std::string_view> arguments;
        const char* error;
    } cases[] = {
        {{"--unattended", "--domain", "example.com", "--mailbox"}, "--mailbox needs a value"},
        // An option is never the value of the one before it: this run would
        // have added a mailbox named --dry-run, and for real.
        {{"--unattended", "--mailbox", "--dry-run", "--domain", "example.com"}, "--mailbox needs a value"},
        {{"--unattended", "--domain", "--mailbox", "admin"}, "--domain needs a value"},
        {{"--unattended", "--mailbox", "-h", "--domain", "example.com"}, "--mailbox needs a value"},
        {{"--unattended", "--mailbox", "--bogus", "--domain", "example.com"}, "--mailbox needs a value"},
        // An empty value is refused, not filled in from the next argument:
        // this one would have added the mailbox --open-relay and closed the
        // relay it asked to open.
        {{"--unattended", "--domain", "example.com", "--mailbox=", "--open-relay"}, "--mailbox may not be empty"},
        {{"--unattended", "--mailbox", "admin", "--domain=", "example.com"}, "--domain may not be empty"},
        {{"--unattended", "--mailbox", "", "--domain", "example.com"}, "--mailbox may not be empty"},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout="}, "--timeout may not be empty"},
        {{"--unattended=yes", "--mailbox", "admin", "--domain", "example.com"}, "--unattended takes no value"},
        {{"--unattended", "--domian", "x"}, "unknown argument '--domian'"},
        {{"--unattended", "--domian=x"}, "unknown argument '--domian=x'"},
        {{"setup"}, "unknown argument 'setup'"},
        {{"-x"}, "unknown argument '-x'"},
        {{"--"}, "unknown argument '--'"},
        {{"--mailbox", "admin"},
         "--mailbox, --domain, --open-relay, --timeout, --dry-run and --json need --unattended"},
        {{"--json"}, "--mailbox, --domain, --open-relay, --timeout, --dry-run and --json need --unattended"},
        {{"--timeout", "5"}, "--mailbox, --domain, --open-relay, --timeout, --dry-run and --json need --unattended"},
        // Undo takes back whatever the last run was: nothing to add to it.
        {{"--undo", "--json"}, "--undo takes no other option"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--undo"}, "--undo takes no other option"},
        // A missing name is named, not taken for an empty one.
        {{"--unattended", "--mailbox", "admin"}, "--unattended needs --domain DOMAIN"},
        {{"--unattended", "--domain", "example.com"}, "--unattended needs --mailbox NAME"},
        // Given twice, an option is refused rather than the last one taken.
        {{"--undo", "--undo"}, "--undo is given twice"},
        {{"--unattended", "--mailbox", "a", "--mailbox", "b", "--domain", "x"}, "--mailbox is given twice"},
        {{"--unattended", "--mailbox=a", "--mailbox=a", "--domain", "x"}, "--mailbox is given twice"},
        {{"--unattended", "--json", "--json", "--mailbox", "a", "--domain", "x"}, "--json is given twice"},
        {{"-h", "--help"}, "--help is given twice"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "0"},
         "--timeout '0': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "121"},
         "--timeout '121': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "-5"},
         "--timeout '-5': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "10s"},
         "--timeout '10s': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "99999999999"},
         "--timeout '99999999999': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout"}, "--timeout needs a value"},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        // A refused run must carry no options at all, so nothing half parsed can go ahead.
        EXPECT_FALSE(parsed.Options) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.Error, c.error) << testing::PrintToString(c.arguments);
    }
}

// What each form does starts in one column, on each line of the usage.
TEST(CommandLine, UsageColumnsAreAligned)
{
    // Only the first block of the usage, up to its first blank line, holds the forms and what each
    // does.
    const std::string_view usage = UsageText().substr(0, UsageText().find("\n\n"));
    // The offset of this description serves as the column that each described line must match.
    const std::size_t column = usage.find("open the initialise wizard");
    std::size_t described = 0;
    // On the last line find returns npos, and npos + 1 wraps to 0, which would start the walk
    // over; the break below ends it first.
    for (std::size_t at = 0; at < usage.size(); at = usage.find('\n', at) + 1) {
        const std::string_view line = usage.substr(at, usage.find('\n', at) - at);
        const std::size_t start = line.find_first_not_of(' ');
        // Two blanks in a row part a form from its description; a single blank stays inside a form
        // such as "-h | --help".
        const std::size_t gap = line.find("  ", start);
        // A line with no gap that starts left of the column is a form alone. A line with no gap
        // that starts at the column or beyond is a description continued from the line above.
        if (gap == std::string_view::npos && start < column) {
            continue;  // a form that goes on to the next line
        }
        ++described;
        // With a gap, the description after it must start at the column; without one, the line's
        // own text must start there.
        EXPECT_EQ(gap == std::string_view::npos ? start : line.find_first_not_of(' ', gap), column) << line;
        if (usage.find('\n', at) == std::string_view::npos) {
            break;
        }
    }
    // Exactly six lines carry a description, so a form added, lost, or skipped by the checks above
    // fails here.
    EXPECT_EQ(described, 6U);
    // The help form must be listed under both of its spellings.
    EXPECT_NE(usage.find("-h | --help"), std::string_view::npos);
}

}  // namespace
}  // namespace bootwell
