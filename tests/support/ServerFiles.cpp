/*
 * Builds the text of small server configuration files for tests. Every line ends in CR LF and
 * every file starts with the same XML declaration. DomainFile and UserFile wrap caller-made
 * containers in a database element. DomainItem and NewMailboxItem make single items to place
 * inside those containers. SystemFile writes the service and SMTP option sections itself with
 * Field.
 */
#include "tests/support/ServerFiles.h"

#include <string>

namespace bootwell::test {

namespace {
// Starts every whole file made here, so all of them declare the same encoding.
constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n";

// Returns one indented element line. For example, Field("      ", "port", "25") gives "
// <port>25</port>\r\n".
std::string Field(std::string_view indent, std::string_view name, std::string_view value)
{
    std::string line(indent);
    // An empty value becomes a self-closing element. SystemFile's default bounce of "" gives "
    // <bouncemailaddress/>\r\n".
    if (value.empty()) {
        line += "<" + std::string(name) + "/>";
    } else {
        line += "<" + std::string(name) + ">" + std::string(value) + "</" + std::string(name) + ">";
    }
    return line + "\r\n";
}
}  // namespace

std::string EmptyDomainFile() { return DomainFile("  <domain/>\r\n"); }

std::string EmptyUserFile() { return UserFile("  <user/>\r\n"); }

// Items have no indentation, and every counter is "0" except usedmailboxtotal, which the caller
// sets. Empty text fields are written as open and close pairs, never self-closed.
std::string DomainItem(std::string_view name, std::string_view type, std::string_view usedTotal)
{
    std::string item =
        "<item>\r\n<domain>" + std::string(name) + "</domain>\r\n<type>" + std::string(type) + "</type>\r\n";
    item += "<description></description>\r\n<ntauthdomain></ntauthdomain>\r\n";
    for (const char* field :
         {"externalmailnum", "signaturenum", "maxpop3mailsize", "maxpop3mailtotal", "allowforward"}) {
        item += "<" + std::string(field) + ">0</" + field + ">\r\n";
    }
    item += "<defaultmailbox></defaultmailbox>\r\n<maxmailboxquota>0</maxmailboxquota>\r\n";
    item += "<maxmailboxmailnum>0</maxmailboxmailnum>\r\n<adminmailbox></adminmailbox>\r\n";
    item += "<directlyvisiturl></directlyvisiturl>\r\n";
    for (const char* field : {"allowregister", "adminconfirm", "sendnotifymail", "mailboxstorage", "mailboxtotal",
                              "minmailboxquota", "usedmailboxstorage"}) {
        item += "<" + std::string(field) + ">0</" + field + ">\r\n";
    }
    item += "<usedmailboxtotal>" + std::string(usedTotal) + "</usedmailboxtotal>\r\n</item>\r\n";
    return item;
}

// Unlike DomainItem, empty text fields here are self-closed. The last visit is written as the
// decimal value of the time_t.
std::string NewMailboxItem(std::string_view name, std::string_view domain, std::string_view storedPassword,
                           std::time_t lastVisit, std::string_view quota)
{
    std::string item = "<item>\r\n<name>" + std::string(name) + "</name>\r\n";
    // Only the domain switches form: an empty domain becomes "<domain/>", and any other value
    // becomes a pair.
    item += domain.empty() ? "<domain/>\r\n" : "<domain>" + std::string(domain) + "</domain>\r\n";
    item += "<password>" + std::string(storedPassword) + "</password>\r\n<fullname/>\r\n<description/>\r\n";
    for (const char* field : {"authtype", "accoutstatus", "remotecontrol", "sendcontrol", "recvcontrol"}) {
        item += "<" + std::string(field) + ">0</" + field + ">\r\n";
    }
    item += "<mailquota>" + std::string(quota) + "</mailquota>\r\n";
    item += "<mailtotallimit>0</mailtotallimit>\r\n<warninglimit>0</warninglimit>\r\n";
    item += "<autoreplystatus>0</autoreplystatus>\r\n<forwardaddr/>\r\n<savecopy>0</savecopy>\r\n";
    item += "<lastvisittime>" + std::to_string(lastVisit) + "</lastvisittime>\r\n</item>\r\n";
    return item;
}

std::string DomainFile(std::string_view domainContainer, std::string_view aliasContainer)
{
    return std::string(Declaration) + "<database>\r\n" + std::string(domainContainer) + std::string(aliasContainer) +
           "</database>\r\n";
}

std::string UserFile(std::string_view userContainer, std::string_view rest)
{
    return std::string(Declaration) + "<database>\r\n" + std::string(userContainer) + std::string(rest) +
           "</database>\r\n";
}

// Writes the services in vector order, each with four-space indentation, then the SMTP options.
// The caller must pass valid element names, since Name is written as the tag with no checks.
std::string SystemFile(const std::vector<ServiceSettings>& services, std::string_view sendauth, std::string_view bounce)
{
    std::string text = std::string(Declaration) + "<database>\r\n  <service>\r\n";
    for (const ServiceSettings& service : services) {
        text += "    <" + service.Name + ">\r\n";
        // A service with neither port nor bind address still gets its open and close tags, with
        // nothing between them.
        if (!service.Port.empty()) {
            text += Field("      ", "port", service.Port);
        }
        if (!service.BindAddress.empty()) {
            text += Field("      ", "bindip", service.BindAddress);
        }
        text += "    </" + service.Name + ">\r\n";
    }
    text += "  </service>\r\n  <smtpoption>\r\n    <option>\r\n";
    text += Field("      ", "sendauth", sendauth);
    text += Field("      ", "bouncemailaddress", bounce);
    text += "    </option>\r\n  </smtpoption>\r\n</database>\r\n";
    return text;
}

}  // namespace bootwell::test
