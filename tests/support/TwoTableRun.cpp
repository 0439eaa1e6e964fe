/*
 * Sets up one run that adds a domain and then a mailbox, sharing a single RunBackup so both tables
 * are saved in one run. TableTexts reads back both table files so a test can compare them before
 * and after.
 */
#include "tests/support/TwoTableRun.h"

#include "store/backups/RunBackup.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"

#include <gtest/gtest.h>

#include <ctime>

namespace bootwell::test {

void RunAddingToBothTables(const std::string& dir)
{
    // A fixed start time keeps the backup time and the mailbox's last visit the same from run to
    // run.
    constexpr std::time_t start = 1700000000;
    const PrimaryDomain primary("example.com");
    RunBackup backup(dir, start);
    DomainTable domains(dir, backup);
    DomainRecord record{};
    record.domain.Assign("one.org");
    // ASSERT returns from this void function on failure, so no mailbox is added when the domain
    // save fails.
    ASSERT_TRUE(domains.AddDomain(record, primary).Saved);
    MailboxTable mailboxes(dir, primary, backup);
    MailboxRecord box{};
    box.name.Assign("first");
    box.domain.Assign("one.org");
    box.password.Assign("secret");
    // The mailbox uses the domain just added, so it depends on the domain being saved first.
    ASSERT_EQ(mailboxes.AddMailbox(box, start).Outcome, AddMailboxOutcome::Added);
}

// Maps each table's file name to its text, so two runs can be compared with one equality check.
std::map<std::string, std::string> TableTexts(const ScratchFolder& install)
{
    return {{"domain.cfg", install.ReadFile("domain.cfg")}, {"userauth.cfg", install.ReadFile("userauth.cfg")}};
}

}  // namespace bootwell::test
