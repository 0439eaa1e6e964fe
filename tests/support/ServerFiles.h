#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// Small server configuration files, written the way the server lays them
// out (an XML declaration, indentation, CR LF line ends).

// domain.cfg and userauth.cfg around the given containers.
std::string DomainFile(std::string_view domainContainer, std::string_view aliasContainer = "  <domainalias/>\r\n");
std::string UserFile(std::string_view userContainer, std::string_view rest = "  <useralias/>\r\n  <group/>\r\n");

// A domain item as a Setup run leaves it: added with its fields one per
// line, then its counters rewritten, which turns each empty text <x/> into
// <x></x>.
std::string DomainItem(std::string_view name, std::string_view type, std::string_view usedTotal);
// A mailbox item as it is added, one field per line.
std::string NewMailboxItem(std::string_view name, std::string_view domain, std::string_view storedPassword,
                           std::time_t lastVisit, std::string_view quota = "0");

// domain.cfg with empty domain and alias containers.
std::string EmptyDomainFile();
// userauth.cfg with empty user, useralias and group containers.
std::string EmptyUserFile();

// One service of system.cfg; an empty field is left out of the file.
struct ServiceSettings {
    std::string Name;
    std::string Port;
    std::string BindAddress;
};

// system.cfg with the given services, and sendauth / bouncemailaddress under
// smtpoption/option.
std::string SystemFile(const std::vector<ServiceSettings>& services, std::string_view sendauth = "0",
                       std::string_view bounce = "");

}  // namespace bootwell::test
