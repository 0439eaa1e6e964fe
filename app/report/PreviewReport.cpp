#include "app/report/PreviewReport.h"

#include "app/report/Reasons.h"
#include "app/report/ReportLines.h"
#include "app/setup/RunOutcome.h"
#include "app/setup/SetupForm.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"

namespace bootwell {

namespace {

constexpr std::string_view LineEnd = "\r\n";

TextId SmtpText(const CheckedForm& form, const SetupOutcome& outcome, std::optional<bool> before)
{
    if (!outcome.SmtpOptionWritten) {
        return TextId::PreviewSmtpAuthFailed;
    }
    const bool required = form.CloseOpenRelay;
    if (before == required) {
        return required ? TextId::PreviewSmtpAuthStaysOn : TextId::PreviewSmtpAuthStaysOff;
    }
    return required ? TextId::PreviewSmtpAuthOn : TextId::PreviewSmtpAuthOff;
}

void AppendLine(std::string& report, std::string_view line)
{
    report += line;
    report += LineEnd;
}

}  // namespace

std::string PreviewReport(const DisplayTexts& texts, const CheckedForm& form, const SetupOutcome& outcome,
                          std::optional<bool> smtpBefore)
{
    std::string report;
    for (const ChangedFile& file : outcome.Changed) {
        for (std::size_t at = 0; at < file.Diff.size();) {
            const std::size_t end = file.Diff.find('\n', at);
            AppendLine(report, std::string_view(file.Diff).substr(at, end - at));
            at = end == std::string::npos ? file.Diff.size() : end + 1;
        }
    }
    if (!report.empty()) {
        report += LineEnd;
    }
    AppendLine(report, texts.Format(RowOf(DomainOutcomes(), outcome.Domain).Preview, {form.Domain.Ascii()}));
    AppendLine(report, texts.Format(RowOf(MailboxOutcomes(), outcome.Mailbox).Preview,
                                    {form.MailboxName, form.Domain.Ascii()}));
    AppendLine(report, texts.LoadText(SmtpText(form, outcome, smtpBefore)));
    if (outcome.BounceAddressReplaced()) {
        AppendLine(report, texts.Format(TextId::PreviewBounceReplaced,
                                        {*outcome.BounceAddressBefore, *outcome.BounceAddressInFile}));
    }
    if (outcome.Changed.empty()) {
        AppendLine(report, texts.LoadText(TextId::PreviewNoChange));
    }
    AppendLine(report, InstallationLine(texts, outcome.InstallDir, outcome.Found));
    std::vector<std::string> notSaved;
    for (const NotSavedFile& file : outcome.NotSaved) {
        notSaved.push_back(NotSavedLine(texts, file));
    }
    AppendPart(report, Headed(texts, TextId::PreviewNotSavedHeading, std::move(notSaved)));
    return report;
}

}  // namespace bootwell
