#include "app/check/CheckJson.h"
#include "app/report/OutcomeJson.h"
#include "app/report/UndoJson.h"
#include "app/setup/RunOutcome.h"
#include "net/Service.h"
#include "tests/support/CheckedForms.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using Json = nlohmann::json;

// One line of tests/ansible/json-names.txt.
struct PromisedName {
    std::string answer;  // "run" or "check"
    std::string path;
    std::vector<std::string> words;
};

std::vector<PromisedName> PromisedNames()
{
    std::ifstream file(BOOTWELL_JSON_NAMES);
    EXPECT_TRUE(file) << BOOTWELL_JSON_NAMES;
    std::vector<PromisedName> names;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        std::istringstream fields(line);
        PromisedName name;
        fields >> name.answer >> name.path;
        for (std::string word; fields >> word;) {
            name.words.push_back(word);
        }
        names.push_back(std::move(name));
    }
    return names;
}

// The values the path leads to in the answer, a path into an array going
// on in each of its elements; none where a name on the way is missing.
void Reached(const Json& json, std::string_view path, std::vector<Json>& values)
{
    if (path.empty()) {
        values.push_back(json);
        return;
    }
    const std::size_t dot = path.find('.');
    std::string_view name = path.substr(0, dot);
    const std::string_view rest = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    const bool eachElement = name.ends_with("[]");
    if (eachElement) {
        name.remove_suffix(2);
    }
    const std::string key(name);
    if (!json.is_object() || !json.contains(key)) {
        return;
    }
    const Json& value = json.at(key);
    if (!eachElement) {
        Reached(value, rest, values);
        return;
    }
    if (value.is_array()) {
        for (const Json& element : value) {
            Reached(element, rest, values);
        }
    }
}

ServiceFinding Found(Service id, ProbeResult result)
{
    const ServerService& service = ServerServiceOf(id);
    return {id, service.Name, service.Label, "127.0.0.1", 25, true, std::move(result)};
}

// A run that set up both and found a service silent, and a dry run that
// found both.
std::vector<Json> RunAnswers()
{
    const CheckedForm form = test::Checked({"admin", "example.com", "secret", "secret", true});
    SetupOutcome run;
    run.Domain = DomainOutcome::Added;
    run.Mailbox = MailboxOutcome::Added;
    run.SmtpOptionWritten = true;
    run.Services = {Found(Service::Smtp, ProbeResult::Success()),
                    Found(Service::Admin, ProbeResult::Failed(ProbeFailure::Refused))};
    run.NotSaved = {{"system.cfg", {FileError::Locked}}};
    run.Changed = {{"domain.cfg", {}}};
    run.BackupFolder = "/opt/bellwick/server/bootwell-backup/20231114-221320";
    run.Notes = {"a note"};
    run.Report = "report\r\n";

    SetupOutcome dryRun;
    dryRun.DryRun = true;
    dryRun.Domain = DomainOutcome::Existed;
    dryRun.Mailbox = MailboxOutcome::Existed;
    dryRun.Changed = {{"system.cfg", "--- system.cfg\n+++ system.cfg\n@@ -1 +1 @@\n-0\n+1\n"}};

    run.Relay = RelayFinding{"127.0.0.1", 25, "", RelayResult{RelayVerdict::Relays, "250 2.1.5 Ok", "<>", {}, {}}};
    run.RoundTrip = RoundTripFinding{
        "admin@example.com", "127.0.0.1", 25,
        "127.0.0.1",         110,         RoundTripResult{RoundTripOutcome::Delivered, {}, {}, {}, {}, {}, {}, {}}};
    SetupOutcome refused = run;
    refused.RoundTrip->Result->Outcome = RoundTripOutcome::SendRefused;
    refused.RoundTrip->Result->Answer = "550 5.7.1 no";

    return {Json::parse(OutcomeJson(form, run)), Json::parse(OutcomeJson(form, dryRun)),
            Json::parse(OutcomeJson(form, refused))};
}

// A check that ran, in each state it can end in.
std::vector<Json> CheckAnswers()
{
    std::vector<Json> answers;
    for (const CheckState state : {CheckState::Ok, CheckState::Warning, CheckState::Critical, CheckState::Unknown}) {
        CheckOutcome outcome;
        outcome.State = state;
        outcome.Summary = "summary";
        outcome.Services = {{Found(Service::Smtp, ProbeResult::Success()), state, "line"}};
        outcome.Relay = ProofCheck<RelayFinding>{{"127.0.0.1", 25, "", std::nullopt}, state, {}};
        outcome.RoundTrip = ProofCheck<RoundTripFinding>{
            {"admin@example.com", "127.0.0.1", 25, "127.0.0.1", 110, std::nullopt}, state, {}};
        answers.push_back(Json::parse(CheckJson(outcome)));
    }
    return answers;
}

// An undo that restored a run named, and one asked again for it.
std::vector<Json> UndoAnswers()
{
    UndoOutcome restored;
    restored.Result = UndoResult::Restored;
    restored.Folder = "/opt/bellwick/server/bootwell-backup/20231114-221320";
    restored.Restored = {"domain.cfg"};
    UndoOutcome again = restored;
    again.Result = UndoResult::AlreadyUndone;
    again.Restored.clear();
    return {Json::parse(UndoJson(restored, "report\n")), Json::parse(UndoJson(again, "report\n"))};
}

// The collection's modules read these names; a change to the JSON that
// drops or renames one fails their plays, not this program's own tests.
TEST(ModuleJsonNames, EveryNameTheCollectionReadsIsInTheAnswer)
{
    const std::map<std::string, std::vector<Json>> answers = {
        {"run", RunAnswers()}, {"check", CheckAnswers()}, {"undo", UndoAnswers()}};
    const std::vector<PromisedName> names = PromisedNames();
    ASSERT_FALSE(names.empty());
    for (const PromisedName& name : names) {
        ASSERT_TRUE(answers.contains(name.answer)) << name.answer;
        std::vector<Json> values;
        for (const Json& answer : answers.at(name.answer)) {
            Reached(answer, name.path, values);
        }
        EXPECT_FALSE(values.empty()) << name.answer << " " << name.path;
        std::set<std::string> words;
        for (const Json& value : values) {
            if (value.is_string()) {
                words.insert(value.get<std::string>());
            }
        }
        for (const std::string& word : name.words) {
            EXPECT_TRUE(words.contains(word)) << name.answer << " " << name.path << " never " << word;
        }
    }
}

}  // namespace
}  // namespace bootwell
