// A press of Setup as both dialogs handle it, against a face that records
// what it is asked to show: the run works on its own thread and everything
// reaches the face on the thread that delivers, in order.
#include "app/run/SetupController.h"

#include "app/host/RunInterrupt.h"
#include "app/texts/ControlIds.h"
#include "tests/support/ProbeGate.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bootwell {
namespace {

constexpr auto GiveUpAfter = std::chrono::seconds(30);

class RecordingFace : public SetupFace {
public:
    std::map<int, std::string> texts = {{IDC_MAILBOX_NAME, "admin"},
                                        {IDC_DOMAIN_NAME, "example.com"},
                                        {IDC_PASSWORD, "secret"},
                                        {IDC_CONFIRM_PASSWORD, "secret"},
                                        {IDC_RESULT_LABEL, "Bootwell result"}};
    bool ticked = true;
    // What the face was asked to do, in order, as short words.
    std::vector<std::string> calls;
    std::string report;
    std::string label;
    std::thread::id interfaceThread = std::this_thread::get_id();
    bool offTheInterfaceThread = false;

    std::string ControlText(int control) const override { return texts.at(control); }
    bool Ticked(int) const override { return ticked; }
    void ShowMessageBox(const std::string&, const std::string& text) override { Record("message " + text); }
    void ShowFieldRule(int control, const std::string& rule) override
    {
        Record((control == IDC_MAILBOX_NAME ? "mailbox " : control == IDC_DOMAIN_NAME ? "domain " : "other ") + rule);
    }
    void ShowReport(std::string_view shown, bool) override
    {
        report = shown;
        Record("report");
    }
    void ScrollToEnd() override { Record("scroll"); }
    void SetButtonsEnabled(bool enabled) override { Record(enabled ? "buttons on" : "buttons off"); }
    void SetResultLabel(std::string_view text, bool acrossTheBox) override
    {
        label = text;
        Record(acrossTheBox ? "label across" : "label own");
    }
    void ShowBusy(bool busy) override { Record(busy ? "busy" : "idle"); }
    void RunEnded() override { Record("ended"); }
    void Wake() override
    {
        {
            const std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wake_.notify_one();
    }

    // Delivers what the run hands over until the controller is idle.
    bool DeliverUntilIdle(SetupController& controller)
    {
        const auto deadline = std::chrono::steady_clock::now() + GiveUpAfter;
        while (controller.Running()) {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_until(lock, deadline, [this] { return woken_; })) {
                return false;
            }
            woken_ = false;
            lock.unlock();
            controller.Deliver();
        }
        return true;
    }

private:
    void Record(std::string call)
    {
        offTheInterfaceThread = offTheInterfaceThread || std::this_thread::get_id() != interfaceThread;
        calls.push_back(std::move(call));
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

class SetupControllerTest : public ::testing::Test {
protected:
    SetupControllerTest()
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile("system.cfg", test::SystemFile({{"smtp", "", "0.0.0.0"}}));
        environment.InstallDir = install.Dir();
        environment.HostAddress = "127.0.0.1";
        environment.ProgressInterval = std::chrono::milliseconds(5);
        environment.Probe = [](Service, std::string_view, int) { return ProbeResult::Success(); };
    }

    ScratchFolder install;
    SetupEnvironment environment;
    RecordingFace face;
};

TEST_F(SetupControllerTest, FormErrorShowsItsMessageAndStartsNothing)
{
    face.texts[IDC_CONFIRM_PASSWORD] = "other";
    SetupController controller(face, environment, DisplayTexts(install.PathOf("language/english.ini")));
    controller.ShowResult("an earlier report\r\n", false);

    controller.RunSetup();

    EXPECT_FALSE(controller.Running());
    EXPECT_EQ(controller.ResultText(), "");
    EXPECT_EQ(face.calls.back(), "message Password and confirm password must be the same!");
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
}

// The dialog's message is fixed and blames the mailbox for a domain too:
// the box at fault then says which it is and the rule it breaks.
TEST_F(SetupControllerTest, FormErrorShowsTheRuleAtTheFieldAtFault)
{
    const std::string mailboxRule = "a mailbox name takes only ASCII letters, digits, '.', '_' and '-'";
    const std::string invalid = "message Mailbox name contains invaild char(s)!";
    struct Case {
        int field;
        std::string typed;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {IDC_DOMAIN_NAME, "exa-.com", {invalid, "domain a label may not end with '-'"}},
        {IDC_DOMAIN_NAME,
         "a..example",
         {invalid, "domain a label may not be empty (no '.' first, last or twice in a row)"}},
        {IDC_DOMAIN_NAME, "  ", {"message Mailbox name can not be empty!", "domain the domain can not be empty"}},
        {IDC_MAILBOX_NAME, "ad min", {invalid, "mailbox " + mailboxRule}},
        {IDC_MAILBOX_NAME, "j\xc3\xbcrgen", {invalid, "mailbox " + mailboxRule}},
        {IDC_MAILBOX_NAME, "ad/min", {invalid, "mailbox " + mailboxRule}},
        {IDC_MAILBOX_NAME,
         "Admin@Example.com",
         {invalid,
          "mailbox " + mailboxRule + "; the domain goes in a box of its own: mailbox admin, domain example.com"}},
        // The mailbox's own message names its field and rule.
        {IDC_MAILBOX_NAME, " ", {"message Mailbox name can not be empty!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RecordingFace typedFace;
        typedFace.texts[c.field] = c.typed;
        SetupController controller(typedFace, environment, DisplayTexts(install.PathOf("language/english.ini")));

        controller.RunSetup();

        EXPECT_FALSE(controller.Running());
        const std::vector<std::string> shown(typedFace.calls.begin() + 2, typedFace.calls.end());
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(SetupControllerTest, RunWorksOffTheInterfaceThreadAndShowsEverythingThereInOrder)
{
    // Each probe waits until the run has shown its wait, so that the label
    // is seen to change and to come back.
    test::ProbeGate gate;
    const test::GateOpener opener{gate};
    environment.Probe = [&gate](Service, std::string_view, int) {
        gate.Pass();
        return ProbeResult::Success();
    };
    SetupController controller(face, environment, DisplayTexts(install.PathOf("language/english.ini")));

    controller.RunSetup();
    EXPECT_TRUE(controller.Running());
    EXPECT_FALSE(controller.MayClose());
    controller.RunSetup();  // a second press while it runs starts nothing
    const auto deadline = std::chrono::steady_clock::now() + GiveUpAfter;
    while (face.label == "Bootwell result" || face.label.empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        controller.Deliver();
    }
    // Every probe waits at the gate: the label names all four.
    EXPECT_EQ(face.label.rfind("Waiting for SMTP, POP3, ADMIN, HTTP: ", 0), 0U) << face.label;
    gate.Open();
    ASSERT_TRUE(face.DeliverUntilIdle(controller));

    EXPECT_TRUE(controller.MayClose());
    EXPECT_FALSE(face.offTheInterfaceThread);
    EXPECT_EQ(face.label, "Bootwell result");
    EXPECT_EQ(face.report, controller.ResultText());
    EXPECT_NE(controller.ResultText().find("Webmail URL: http://127.0.0.1:6080/ \r\n"), std::string::npos);
    // Busy first, buttons off, the report growing and kept at its end, the
    // wait on the label and back, buttons on, and last idle and ended.
    ASSERT_GE(face.calls.size(), 8U);
    EXPECT_EQ(face.calls[0], "report");  // the earlier report emptied
    EXPECT_EQ(face.calls[2], "busy");
    EXPECT_EQ(face.calls[3], "buttons off");
    const std::vector<std::string> last(face.calls.end() - 4, face.calls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"scroll", "buttons on", "idle", "ended"}));
    const auto across = std::find(face.calls.begin(), face.calls.end(), "label across");
    EXPECT_NE(std::find(across, face.calls.end(), "label own"), face.calls.end());
    for (std::size_t i = 0; i < face.calls.size(); ++i) {
        if (face.calls[i] == "report") {
            ASSERT_LT(i + 1, face.calls.size());
            EXPECT_EQ(face.calls[i + 1], "scroll") << "after report " << i;
        }
    }
    EXPECT_NE(install.ReadFile("userauth.cfg").find("<name>admin</name>"), std::string::npos);
}

// The buttons are the controller's, not the run's: however a run ends, its
// report's end is in view and the buttons are back. A run that throws says
// so as the report's last line.
TEST_F(SetupControllerTest, RunThatFailsOrIsInterruptedGivesTheButtonsBack)
{
    RunInterrupt interrupt;
    const std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    // What the run's own thread calls first, before any save, that throws.
    const std::function<std::time_t()> throwing = []() -> std::time_t { throw std::runtime_error("no clock"); };
    const struct {
        const char* what;
        std::function<std::time_t()> now;
        bool interrupted;
        const char* lastLine;
    } cases[] = {
        {"every service silent", clock, false, nullptr},
        {"interrupted before its first save", clock, true, nullptr},
        {"a run that throws", throwing, false, "Setup stopped before its end: no clock.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        face.calls.clear();
        environment.Probe = [](Service, std::string_view, int) { return ProbeResult::Failed(ProbeFailure::Refused); };
        environment.Now = c.now;
        environment.Interrupt = nullptr;
        if (c.interrupted) {
            interrupt.Raise(RunInterrupt::InterruptedExit);
            environment.Interrupt = &interrupt;
        }
        SetupController controller(face, environment, DisplayTexts(install.PathOf("language/english.ini")));

        controller.RunSetup();
        ASSERT_TRUE(face.DeliverUntilIdle(controller));

        ASSERT_GE(face.calls.size(), 8U);
        EXPECT_EQ(face.calls[3], "buttons off");
        EXPECT_EQ(std::count(face.calls.begin(), face.calls.end(), "buttons on"), 1);
        const std::vector<std::string> last(face.calls.end() - 4, face.calls.end());
        EXPECT_EQ(last, (std::vector<std::string>{"scroll", "buttons on", "idle", "ended"}));
        EXPECT_TRUE(controller.MayClose());
        if (c.lastLine) {
            EXPECT_TRUE(controller.ResultText().ends_with(c.lastLine)) << controller.ResultText();
            EXPECT_EQ(face.report, controller.ResultText());
        }
    }
}

TEST_F(SetupControllerTest, ControllerThatGoesWhileItRunsWaitsForTheRunFirst)
{
    test::ProbeGate gate;
    environment.Probe = [&gate](Service, std::string_view, int) {
        gate.Pass();
        return ProbeResult::Success();
    };
    {
        SetupController controller(face, environment, DisplayTexts(install.PathOf("language/english.ini")));
        controller.RunSetup();
        while (!gate.Reached()) {
            std::this_thread::yield();
        }
        gate.Open();
    }
    // Nothing was delivered after the controller went; the files were written.
    EXPECT_NE(install.ReadFile("userauth.cfg").find("<name>admin</name>"), std::string::npos);
}

// The first domain a press makes is the primary one for the presses after
// it, even where it could not be saved: a second domain is never another
// primary one.
TEST_F(SetupControllerTest, NextPressStartsFromThePrimaryDomainThePressBeforeMade)
{
    install.WriteFile("domain.cfg", "not a table");
    SetupController controller(face, environment, DisplayTexts(install.PathOf("language/english.ini")));
    controller.RunSetup();
    ASSERT_TRUE(face.DeliverUntilIdle(controller));
    ASSERT_EQ(install.ReadFile("domain.cfg"), "not a table");

    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    face.texts[IDC_DOMAIN_NAME] = "other.org";
    controller.RunSetup();
    ASSERT_TRUE(face.DeliverUntilIdle(controller));

    const std::string domains = install.ReadFile("domain.cfg");
    EXPECT_NE(domains.find("<domain>other.org</domain>\r\n<type>0</type>"), std::string::npos) << domains;
    EXPECT_NE(install.ReadFile("userauth.cfg").find("<name>admin</name>\r\n<domain>other.org</domain>"),
              std::string::npos);
}

}  // namespace
}  // namespace bootwell
