#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// Small server configuration files, written the way the server lays them
// out (an XML declaration, indentation, CR LF line ends).

// domain.cfg with empty domain and alias containers.
std::string EmptyDomainFile();
// userauth.cfg with empty user, useralias and group containers.
std::string EmptyUserFile();

// One service of system.cfg; an empty field is left out of the file.
struct ServiceSettings {
    std::string name;
    std::string port;
    std::string bindip;
};

// system.cfg with the given services, and sendauth / bouncemailaddress under
// smtpoption/option.
std::string SystemFile(const std::vector<ServiceSettings>& services, std::string_view sendauth = "0",
                       std::string_view bounce = "");

}  // namespace bootwell::test
