#include "tests/support/ServerFiles.h"

namespace bootwell::test {

namespace {
constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n";

std::string Field(std::string_view indent, std::string_view name, std::string_view value)
{
    std::string line(indent);
    if (value.empty()) {
        line += "<" + std::string(name) + "/>";
    } else {
        line += "<" + std::string(name) + ">" + std::string(value) + "</" + std::string(name) + ">";
    }
    return line + "\r\n";
}
}  // namespace

std::string EmptyDomainFile()
{
    return std::string(Declaration) + "<database>\r\n  <domain/>\r\n  <domainalias/>\r\n</database>\r\n";
}

std::string EmptyUserFile()
{
    return std::string(Declaration) + "<database>\r\n  <user/>\r\n  <useralias/>\r\n  <group/>\r\n</database>\r\n";
}

std::string SystemFile(const std::vector<ServiceSettings>& services, std::string_view sendauth,
                       std::string_view bounce)
{
    std::string text = std::string(Declaration) + "<database>\r\n  <service>\r\n";
    for (const ServiceSettings& service : services) {
        text += "    <" + service.name + ">\r\n";
        if (!service.port.empty()) {
            text += Field("      ", "port", service.port);
        }
        if (!service.bindip.empty()) {
            text += Field("      ", "bindip", service.bindip);
        }
        text += "    </" + service.name + ">\r\n";
    }
    text += "  </service>\r\n  <smtpoption>\r\n    <option>\r\n";
    text += Field("      ", "sendauth", sendauth);
    text += Field("      ", "bouncemailaddress", bounce);
    text += "    </option>\r\n  </smtpoption>\r\n</database>\r\n";
    return text;
}

}  // namespace bootwell::test
