#include "install/SystemConfig.h"

#include "path/FilePath.h"

#include "store/files/TextFile.h"
#include "store/markup/MarkupDocument.h"
#include "store/tables/ConfigFile.h"
#include "store/tables/DecimalText.h"
#include "text/AsciiText.h"

#include <cstddef>

namespace bootwell {

namespace {

constexpr std::string_view RootElement = "database";
constexpr std::string_view ServiceTable = "service";
constexpr std::string_view PortField = "port";
constexpr std::string_view BindAddressField = "bindip";
constexpr std::string_view SmtpOptions = "smtpoption";
constexpr std::string_view OptionRecord = "option";
constexpr std::string_view SendAuthField = "sendauth";
constexpr std::string_view BounceAddressField = "bouncemailaddress";
constexpr std::string_view AllAddresses = "0.0.0.0";
constexpr std::size_t MaxBindAddressLength = 64;

// Enters the current element and makes its first child of that name
// current. An element without children has no such child; its siblings are
// never taken for one.
bool EnterFirstOfName(MarkupDocument& document, std::string_view name)
{
    if (!document.EnterChild()) {
        return false;
    }
    return document.ElementName() == name || document.FindNext(name);
}

void ApplyEndpointField(std::string_view name, std::string_view data, ServiceEndpoint& endpoint)
{
    if (EqualsIgnoringAsciiCase(name, BindAddressField)) {
        endpoint.BindAddress = data.empty() ? AllAddresses : data.substr(0, MaxBindAddressLength);
    } else if (EqualsIgnoringAsciiCase(name, PortField)) {
        endpoint.Port = static_cast<int32_t>(ReadDecimal(data));
    }
}

}  // namespace

SystemConfig::SystemConfig(std::string_view installDir, FileSaves& saves)
    : path_(PathIn(std::string(installDir), FileName)), saves_(&saves)
{
}

bool SystemConfig::ReadServiceEndpoint(std::string_view serviceName, ServiceEndpoint& endpoint) const
{
    // Every way out leaves at least the defaults, never an earlier call's values.
    endpoint = ServiceEndpoint{};

    MarkupDocument document(saves_->Read(path_).Text);
    document.ResetPosition();
    if (!document.FindNext(RootElement) || !EnterFirstOfName(document, ServiceTable)) {
        return false;
    }
    if (!document.FindChild(serviceName)) {
        return true;
    }
    document.EnterChild();
    // Every field is visited in file order, so a repeated field's last
    // occurrence wins.
    while (document.FindChild()) {
        ApplyEndpointField(document.ChildName(), document.ChildData(), endpoint);
    }
    return true;
}

std::optional<bool> SystemConfig::ReadSmtpAuthentication() const
{
    MarkupDocument document(saves_->Read(path_).Text);
    document.ResetPosition();
    if (!document.FindNext(RootElement) || !EnterFirstOfName(document, SmtpOptions) ||
        !EnterFirstOfName(document, OptionRecord) || !document.FindChild(SendAuthField)) {
        return std::nullopt;
    }
    return ReadDecimal(document.ChildData()) != 0;
}

std::optional<std::string> SystemConfig::ReadBounceAddress() const
{
    MarkupDocument document(saves_->Read(path_).Text);
    document.ResetPosition();
    if (!document.FindNext(RootElement) || !EnterFirstOfName(document, SmtpOptions) ||
        !EnterFirstOfName(document, OptionRecord) || !document.FindChild(BounceAddressField)) {
        return std::nullopt;
    }
    return std::string(document.ChildData());
}

TableChange SystemConfig::SetSmtpAuthentication(int requireAuthentication,
                                                std::optional<std::string_view> bounceAddress) const
{
    ConfigFile file({}, path_, *saves_);
    bool changed = true;
    bool switched = true;
    const TableChange saved = file.SaveChange([&] {
        MarkupDocument& document = file.Document();
        document.ResetPosition();
        if (!document.FindNext(RootElement)) {
            changed = false;
            return false;
        }
        // A server without these options has nothing to switch; its file
        // is left exactly as it is.
        if (!EnterFirstOfName(document, SmtpOptions) || !EnterFirstOfName(document, OptionRecord)) {
            switched = false;
            return false;
        }
        changed = true;
        document.ClearChild();
        if (document.FindChild(SendAuthField)) {
            changed = document.SetChildData(requireAuthentication != 0 ? "1" : "0");
        }
        if (bounceAddress) {
            document.ClearChild();
            if (document.FindChild(BounceAddressField) && !document.SetChildData(*bounceAddress)) {
                changed = false;
            }
        }
        // Written back even when neither field was found; the text is then
        // the file's own.
        return true;
    });
    if (switched ? changed && saved.Saved : changed) {
        return {true, {}};
    }
    // A value that could not be set in a file that was saved has no
    // reason of the system's: the file is not what it should be.
    return {false, !saved.Saved && saved.Problem ? saved.Problem : FileProblem{FileError::Malformed}};
}

}  // namespace bootwell
