#pragma once

#include "app/report/ReportView.h"
#include "app/setup/RunOutcome.h"
#include "app/setup/ServiceSweep.h"
#include "app/setup/SetupEnvironment.h"
#include "app/setup/SetupForm.h"
#include "app/texts/DisplayTexts.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// One press of Setup after the form check passed: creates the domain and
// the mailbox, sets SMTP authentication, probes the four services at once,
// and writes the report to the view as it goes, from the thread that runs
// it: the view hears of each service in order, as soon as its probe and
// the ones before it are done.
class SetupRun {
public:
    // Shown in place of the typed password: the report is on screen and
    // may be copied anywhere.
    static constexpr std::string_view PasswordMask = "********";
    static constexpr std::string_view Separator = "=========================================";
    // What the report shows at most of a text from the network.
    static constexpr std::size_t ShownDetailLimit = bootwell::ShownDetailLimit;

    SetupRun(const SetupEnvironment& environment, const DisplayTexts& texts, ReportView& view);

    SetupOutcome Run(const CheckedForm& form);
    // A dry run: the files are read, the names looked up and the limits
    // applied as Run does, but nothing is written or made and no service
    // is probed. The report is the diff of each file the run would change,
    // then what it would do in plain words (PreviewReport).
    SetupOutcome Preview(const CheckedForm& form);

private:
    // Every change to the server's files, each file kept first as it was,
    // made while the run holds the installation; false, with the holder
    // in the outcome, when another run or undo held it all the while.
    bool MakeChanges(const CheckedForm& form, SetupOutcome& outcome);
    // The domain's and the mailbox's lines, then the separator.
    void ReportProvisioning(const CheckedForm& form, const SetupOutcome& outcome);
    // The service's lines: where it listens, and once its probe is done,
    // whether it answered there. False when the run was interrupted while
    // it waited for the probe.
    bool ReportService(ServiceSweep& sweep, std::size_t index, const ServiceSweep::Progress& progress,
                       const CheckedForm& form, const SetupOutcome& outcome, std::string& summary);
    // What the view is told while the run waits.
    std::string ProgressLine(const ServiceSweep& sweep, const SweepWait& wait, const CheckedForm& form) const;
    // The probes' and sign-ins' time-out, as the progress names it.
    std::string ProbeLimit() const;
    // What the progress names as the end of DNS's wait, `waited` seconds in.
    std::string DnsLimit(long long waited) const;
    bool Interrupted() const;
    // Ends an interrupted run where it stands.
    SetupOutcome& Stopped(SetupOutcome& outcome);
    // The end of the report: the summary again, then its parts (ReportTail).
    void Finish(std::string_view summary, const SetupOutcome& outcome);

    void Append(std::string_view text, std::string_view ending);
    void Show(bool repaint);
    // Appends the line and shows it; a summary line is also kept for the end.
    void ReportLine(std::string_view line);
    void SummaryLine(std::string_view line, std::string& summary);

    const SetupEnvironment& environment_;
    const DisplayTexts& texts_;
    ReportView& view_;
    std::string report_;
    bool progressShown_ = false;
};

}  // namespace bootwell
