#include "store/tables/MailboxTable.h"

#include "store/digest/Digest.h"
#include "store/tables/DecimalText.h"
#include "store/tables/RecordWalk.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

constexpr std::string_view MailboxContainer = "user";
constexpr std::string_view UserAliasContainer = "useralias";
constexpr std::string_view GroupContainer = "group";
constexpr std::string_view NameField = "name";
constexpr std::string_view AliasNameField = "aliasname";
constexpr std::string_view DomainFieldName = "domain";
constexpr std::string_view PasswordField = "password";
constexpr std::string_view DigestPrefix = "{md5}";
constexpr std::size_t npos = std::string_view::npos;

// An empty domain, stored or asked for, means the primary domain.
std::string_view ResolveDomain(std::string_view domain, std::string_view primary)
{
    return domain.empty() ? primary : domain;
}

bool IsEntry(std::string_view storedName, std::string_view storedDomain, std::string_view name, std::string_view domain)
{
    return EqualsIgnoringAsciiCase(storedName, name) && EqualsIgnoringAsciiCase(storedDomain, domain);
}

// Mailbox and user-alias items are read the way the server writes them:
// the domain is only looked for after the name.
bool FindKeyedEntry(ConfigFile& file, std::string_view container, std::string_view nameField, std::string_view name,
                    std::string_view domain, std::string_view primary)
{
    const std::string_view wanted = ResolveDomain(domain, primary);
    return VisitRecords(file, container, [&](MarkupDocument& document) {
        document.ClearChild();
        // Another name decides it: the domain of nearly every item of a
        // large file is never read.
        if (!FieldTextIs(document, nameField, name)) {
            return false;
        }
        const std::optional<std::string> storedDomain = FindFieldText(document, DomainFieldName);
        const std::string_view resolved = storedDomain ? ResolveDomain(*storedDomain, primary) : std::string_view();
        return EqualsIgnoringAsciiCase(resolved, wanted);
    });
}

// Nothing when the platform could not make the digest: a password is never
// stored as, or compared with, a digest that is not its own.
std::optional<std::string> StoredPassword(std::string_view password)
{
    if (StartsWithIgnoringAsciiCase(password, DigestPrefix)) {
        return std::string(password);
    }
    const std::string digest = Md5Hex(password);
    if (digest.empty()) {
        return std::nullopt;
    }
    return std::string(DigestPrefix) + digest;
}

// The value of a password field with whatever it holds between its
// blanks shown as the mask, after "{md5}" where it is a digest. The line
// breaks stay, however the file breaks the value, so that the lines of a
// text masked so are the lines of the text.
std::string MaskedValue(std::string_view value, std::string_view mask)
{
    const std::size_t first = value.find_first_not_of(AsciiLineBlanks);
    if (first == npos) {
        return std::string(value);
    }
    const std::size_t last = value.find_last_not_of(AsciiLineBlanks) + 1;
    const std::string_view held = value.substr(first, last - first);
    std::string masked(value.substr(0, first));
    if (StartsWithIgnoringAsciiCase(held, DigestPrefix)) {
        masked += held.substr(0, DigestPrefix.size());
    }
    masked += mask;
    for (std::size_t at = held.find('\n'); at != npos; at = held.find('\n', at + 1)) {
        masked += at > 0 && held[at - 1] == '\r' ? "\r\n" : "\n";
    }
    masked += value.substr(last);
    return masked;
}

}  // namespace

MailboxTable::MailboxTable(std::string_view installDir, FileSaves& saves) : MailboxTable(installDir, {}, saves) {}

MailboxTable::MailboxTable(std::string_view installDir, PrimaryDomain primary, FileSaves& saves)
    : ConfigFile(installDir, FileName, saves), primary_(std::move(primary))
{
}

std::string_view MailboxTable::StoredDomain(const PrimaryDomain& primary, std::string_view domain)
{
    return primary.IsOther(domain) ? domain : std::string_view();
}

std::string MailboxTable::Login(const PrimaryDomain& primary, std::string_view name, std::string_view domain)
{
    std::string login(name);
    if (const std::string_view stored = StoredDomain(primary, domain); !stored.empty()) {
        login += '@';
        login += stored;
    }
    return login;
}

bool MailboxTable::FindMailbox(std::string_view name, std::string_view domain)
{
    return FindKeyedEntry(*this, MailboxContainer, NameField, name, domain, primary_.Name());
}

bool MailboxTable::PasswordMatches(std::string_view name, std::string_view domain, std::string_view password)
{
    if (!FindMailbox(name, domain)) {
        return false;
    }
    MarkupDocument& document = Document();
    document.ClearChild();
    const std::optional<std::string> stored = FindFieldText(document, PasswordField);
    const std::optional<std::string> typed = StoredPassword(password);
    // The digest's hexadecimal digits may be in either case.
    return stored && typed && EqualsIgnoringAsciiCase(*stored, *typed);
}

bool MailboxTable::FindUserAlias(std::string_view name, std::string_view domain)
{
    return FindKeyedEntry(*this, UserAliasContainer, AliasNameField, name, domain, primary_.Name());
}

bool MailboxTable::FindGroup(std::string_view name, std::string_view domain)
{
    const std::string_view primary = primary_.Name();
    const std::string_view wanted = ResolveDomain(domain, primary);
    return VisitRecords(*this, GroupContainer, [&](MarkupDocument& document) {
        std::string storedName;
        std::string storedDomain;
        // Group items are matched by field name in any case and any order;
        // a repeated field counts with its last value.
        VisitFields(document, [&](std::string_view fieldName) {
            if (EqualsIgnoringAsciiCase(fieldName, NameField)) {
                storedName = document.ChildData();
            } else if (EqualsIgnoringAsciiCase(fieldName, DomainFieldName)) {
                storedDomain = ResolveDomain(document.ChildData(), primary);
            }
        });
        return IsEntry(storedName, storedDomain, name, wanted);
    });
}

std::string MailboxTable::MaskPasswords(std::string_view text, std::string_view mask)
{
    // Appended, not "literal" + text: GCC 12 warns of a false overlap there.
    std::string open = "<";
    open += PasswordField;
    open += '>';
    std::string close = "</";
    close += PasswordField;
    close += '>';
    std::string masked;
    std::size_t done = 0;
    // A part of a file may begin inside an element whose start lies before it.
    std::size_t content = FindIgnoringAsciiCase(text, close) < FindIgnoringAsciiCase(text, open) ? 0 : npos;
    for (;;) {
        if (content == npos) {
            const std::size_t opened = FindIgnoringAsciiCase(text, open, done);
            if (opened == npos) {
                break;
            }
            content = opened + open.size();
        }
        // An element that the part cuts off is masked to its end.
        const std::size_t end = std::min(FindIgnoringAsciiCase(text, close, content), text.size());
        masked += text.substr(done, content - done);
        masked += MaskedValue(text.substr(content, end - content), mask);
        done = end;
        content = npos;
    }
    masked += text.substr(done);
    return masked;
}

AddMailboxResult MailboxTable::AddMailbox(const MailboxRecord& record)
{
    return AddMailbox(record, std::time(nullptr));
}

AddMailboxResult MailboxTable::AddMailbox(const MailboxRecord& record, std::time_t now, bool admitted)
{
    const std::string_view name = record.name.View();
    // Looked up as it is stored, so that a mailbox stored without its
    // domain is found where it lands.
    const std::string_view domain = StoredDomain(primary_, record.domain.View());
    std::optional<std::string> password = StoredPassword(record.password.View());
    const bool digested = password.has_value();
    const std::vector<std::pair<std::string_view, std::string>> fields = {
        {NameField, std::string(name)},
        {DomainFieldName, std::string(domain)},
        {PasswordField, std::move(password).value_or(std::string())},
        {"fullname", std::string(record.fullname.View())},
        {"description", std::string(record.description.View())},
        {"authtype", WriteDecimal(record.authtype)},
        {"accoutstatus", WriteDecimal(record.accoutstatus)},
        {"remotecontrol", WriteDecimal(record.remotecontrol)},
        {"sendcontrol", WriteDecimal(record.sendcontrol)},
        {"recvcontrol", WriteDecimal(record.recvcontrol)},
        {"mailquota", WriteDecimal(record.mailquota)},
        {"mailtotallimit", WriteDecimal(record.mailtotallimit)},
        {"warninglimit", WriteDecimal(record.warninglimit)},
        {"autoreplystatus", WriteDecimal(record.autoreplystatus)},
        {"forwardaddr", std::string(record.forwardaddr.View())},
        {"savecopy", WriteDecimal(record.savecopy)},
        {"lastvisittime", WriteDecimal(static_cast<uint32_t>(now))},
    };

    // Looked up in every round: the server may have added the name since.
    // The mailboxes are walked last, once, and the new one goes after the
    // last of them without another walk of a large file.
    AddMailboxOutcome outcome = AddMailboxOutcome::Failed;
    TableChange change = SaveChange([&] {
        const bool userAlias = FindUserAlias(name, domain);
        const bool group = !userAlias && FindGroup(name, domain);
        if (FindMailbox(name, domain)) {
            outcome = AddMailboxOutcome::MailboxExists;
        } else if (userAlias) {
            outcome = AddMailboxOutcome::UserAliasExists;
        } else if (group) {
            outcome = AddMailboxOutcome::GroupExists;
        } else if (!admitted) {
            outcome = AddMailboxOutcome::NotAdmitted;
        } else if (!digested) {
            outcome = AddMailboxOutcome::Failed;
        } else if (AppendAfterVisits(*this, MailboxContainer)) {
            MarkupDocument& document = Document();
            for (const auto& [fieldName, value] : fields) {
                document.AddChild(fieldName, value);
            }
            outcome = AddMailboxOutcome::Added;
            return true;
        } else {
            outcome = AddMailboxOutcome::Failed;
        }
        return false;
    });
    if (!change.Saved && outcome == AddMailboxOutcome::Added) {
        outcome = AddMailboxOutcome::Failed;
    }
    if (outcome == AddMailboxOutcome::Failed && !digested) {
        return {};  // the platform's failure, not the file's
    }
    return {outcome, std::move(change.Problem)};
}

SetPasswordResult MailboxTable::SetPassword(std::string_view name, std::string_view domain, std::string_view password)
{
    const std::string_view stored = StoredDomain(primary_, domain);
    const std::optional<std::string> digest = StoredPassword(password);
    if (!digest) {
        return {};  // the platform's failure, not the file's
    }
    // Looked up in every round: the server may have changed it since.
    SetPasswordOutcome outcome = SetPasswordOutcome::Failed;
    TableChange change = SaveChange([&] {
        if (!FindMailbox(name, stored)) {
            outcome = SetPasswordOutcome::NoMailbox;
            return false;
        }
        MarkupDocument& document = Document();
        document.ClearChild();
        const std::optional<std::string> held = FindFieldText(document, PasswordField);
        // The digest's hexadecimal digits may be in either case.
        if (held && EqualsIgnoringAsciiCase(TrimAsciiBlanks(*held), *digest)) {
            outcome = SetPasswordOutcome::Unchanged;
            return false;
        }
        const bool set = held ? document.SetChildData(*digest) : document.AddChild(PasswordField, *digest);
        outcome = set ? SetPasswordOutcome::Changed : SetPasswordOutcome::Failed;
        return set;
    });
    if (outcome == SetPasswordOutcome::Changed && !change.Saved) {
        outcome = SetPasswordOutcome::Failed;
    }
    if (outcome != SetPasswordOutcome::Failed) {
        change.Problem = {};
    }
    return {outcome, std::move(change.Problem)};
}

}  // namespace bootwell
