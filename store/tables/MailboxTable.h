#pragma once

#include "store/files/ServerFileNames.h"
#include "store/tables/ConfigFile.h"
#include "store/tables/MailboxRecord.h"
#include "store/tables/PrimaryDomain.h"

#include <ctime>
#include <string>
#include <string_view>

namespace bootwell {

enum class AddMailboxOutcome {
    Added = 0,
    Failed = 1,
    MailboxExists = 2,
    UserAliasExists = 3,
    GroupExists = 4,
    // The name is free, but the caller did not admit the mailbox.
    NotAdmitted = 5,
};

enum class SetPasswordOutcome {
    Changed,
    // The stored digest is this password's already: nothing was written.
    Unchanged,
    NoMailbox,
    // Nothing written: the platform offers no MD5, or the file could not
    // be saved (the Problem then says why).
    Failed,
};

struct SetPasswordResult {
    SetPasswordOutcome Outcome = SetPasswordOutcome::Failed;
    FileProblem Problem;
};

struct AddMailboxResult {
    AddMailboxOutcome Outcome = AddMailboxOutcome::Failed;
    // Why it Failed where the file is why; none where nothing could be
    // written for another reason (no MD5, no mailbox container).
    FileProblem Problem;
};

// The server's mailboxes, user aliases and groups in "userauth.cfg": three
// kinds of names that share one name space within a domain. An empty domain
// stands for the primary domain.
class MailboxTable : public ConfigFile {
public:
    static constexpr std::string_view FileName = MailboxFileName;

    // Where it does not matter which domain is primary: none is.
    explicit MailboxTable(std::string_view installDir, FileSaves& saves = FileSaves::Direct());
    MailboxTable(std::string_view installDir, PrimaryDomain primary, FileSaves& saves = FileSaves::Direct());

    // The server keeps the mailboxes of the primary domain without their
    // domain, and their login is the bare name; so are every mailbox's
    // while no domain is primary. Every other mailbox keeps its domain, and
    // signs in as name@domain.
    static std::string_view StoredDomain(const PrimaryDomain& primary, std::string_view domain);
    static std::string Login(const PrimaryDomain& primary, std::string_view name, std::string_view domain);

    bool FindMailbox(std::string_view name, std::string_view domain = {});
    bool FindUserAlias(std::string_view name, std::string_view domain = {});
    bool FindGroup(std::string_view name, std::string_view domain = {});

    // Whether the mailbox exists and its stored password is the one this
    // password is stored as: a server's sign-in, as the stand-in makes it.
    bool PasswordMatches(std::string_view name, std::string_view domain, std::string_view password);

    // Stores the domain as StoredDomain says, and the password as "{md5}"
    // and its digest unless it already carries that prefix; Failed, with
    // nothing written, where the name is free but the platform offers no
    // MD5. `now` is the lastvisittime written. A mailbox not `admitted` (its
    // domain's limits, a domain that could not be saved) is NotAdmitted once
    // its name is known to be free, so that a name taken is named first, in
    // one walk of the file; the Problem is then what stands in the way of
    // the file itself, if anything.
    AddMailboxResult AddMailbox(const MailboxRecord& record);
    AddMailboxResult AddMailbox(const MailboxRecord& record, std::time_t now, bool admitted = true);

    // Stores an existing mailbox's password as AddMailbox stores it, found
    // as it is stored (StoredDomain), where the stored one is another's;
    // compared by digest, so that setting the same password twice writes
    // once.
    SetPasswordResult SetPassword(std::string_view name, std::string_view domain, std::string_view password);

    // The text of the file, or of whole lines of it, with the whole of what
    // each password field holds shown as `mask`, after "{md5}" where the
    // field holds a digest: the digest of a short password is soon guessed.
    // A value may break across lines, begin before the part (which then
    // starts inside it) or run past its end; its line breaks are kept, so
    // the masked text has the lines of the text.
    static std::string MaskPasswords(std::string_view text, std::string_view mask);

private:
    PrimaryDomain primary_;
};

}  // namespace bootwell
