#pragma once

#include "app/setup/InstallEntry.h"
#include "app/setup/RunOutcome.h"
#include "app/texts/StringTable.h"

#include <string>
#include <vector>

namespace bootwell {

class DisplayTexts;

// The parts of a run's report after its summary, in their order, each
// after an empty line and only where it has something to say: where the
// files are kept as they were, the notes, how the new mailbox signed in,
// DNS and the records to publish, why a change was not saved, why a
// service did not answer.
std::string ReportTail(const DisplayTexts& texts, const SetupOutcome& outcome);

// After an empty line, a line each; nothing without lines. Lines end with
// "\r\n", as the whole report's do.
void AppendPart(std::string& report, const std::vector<std::string>& lines);

// The heading's text and then the lines; nothing without lines.
std::vector<std::string> Headed(const DisplayTexts& texts, TextId heading, std::vector<std::string> lines);

// Why a file was not saved, as the report says it: the reason, and where
// access was denied, whom to run as.
std::string NotSavedLine(const DisplayTexts& texts, const NotSavedFile& file);
// The reason alone.
std::string NotSavedReason(const DisplayTexts& texts, const NotSavedFile& file);

// That another run or undo holds the installation in `installDir`, and
// nothing was changed; the holder named where the system tells.
// "Installation: /opt/bellwick/server (as --install-dir names it)".
std::string InstallationLine(const DisplayTexts& texts, std::string_view installDir, InstallFound found);
std::string InstallHeldLine(const DisplayTexts& texts, const std::string& installDir, const LockHolder& holder);

// The trust rule's line of what it refused, why, and what to do.
std::string RefusalLine(const DisplayTexts& texts, const Refusal& refused);

// Why a wizard run as root works on no installation (InstallEntry), in
// the built-in texts: nothing of the installation has been read yet.
std::string EntryRefusedLine(const EntryRefusal& refused);

}  // namespace bootwell
