#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "tests/support/SaveFault.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

const std::string DomainFile =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
    "<database>\r\n"
    "\t<domain>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<domain>example.com</domain>\r\n"
    "\t\t\t<type>1</type>\r\n"
    "\t\t\t<mailboxtotal>10</mailboxtotal>\r\n"
    "\t\t\t<usedmailboxtotal>2</usedmailboxtotal>\r\n"
    "\t\t</item>\r\n"
    "\t</domain>\r\n"
    "\t<domainalias/>\r\n"
    "</database>\r\n";

const std::string UserFile =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
    "<database>\r\n"
    "\t<user>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>alice</name>\r\n"
    "\t\t\t<domain/>\r\n"
    "\t\t\t<password>{md5}5ebe2294ecd0e0f08eab7690d2a6ee69</password>\r\n"
    "\t\t</item>\r\n"
    "\t</user>\r\n"
    "\t<useralias/>\r\n"
    "\t<group/>\r\n"
    "</database>\r\n";

TEST(SaveFault, EveryTableChangeThatCannotBeSavedKeepsTheFileAndSaysSo)
{
    const struct {
        const char* operation;
        const char* file;
        const std::string& original;
        bool (*save)(const std::string& installDir);
    } operations[] = {
        {"AddDomain", "domain.cfg", DomainFile,
         [](const std::string& installDir) {
             DomainRecord record;
             record.domain.Assign("other.org");
             return DomainTable(installDir).AddDomain(record, PrimaryDomain("example.com")).Saved;
         }},
        {"UpdateDomain", "domain.cfg", DomainFile,
         [](const std::string& installDir) {
             DomainTable table(installDir);
             DomainRecord record;
             if (!table.ReadDomain("example.com", record)) {
                 return false;
             }
             ChargeMailbox(record, 5120);
             return table.UpdateDomain(record).Saved;
         }},
        {"AddMailbox", "userauth.cfg", UserFile,
         [](const std::string& installDir) {
             MailboxRecord record;
             record.name.Assign("bob");
             record.password.Assign("secret");
             return MailboxTable(installDir, PrimaryDomain("example.com")).AddMailbox(record).Outcome ==
                    AddMailboxOutcome::Added;
         }},
    };
    for (const auto& o : operations) {
        SCOPED_TRACE(o.operation);
        test::ExpectEveryFailedSaveKeepsTheFile(o.file, o.original, o.save);
    }
}

}  // namespace
}  // namespace bootwell
