/*
 * Reads the DNS server an administrator typed into an address and a port, and writes it back the
 * same way. Parse tells bracketed IPv6 text from bare IPv4 text and then hands the address and
 * whatever follows it to WithPort. WithPort refuses addresses that are not unicast and reads an
 * optional ':' port. Each refusal comes back as an empty Server with a sentence in Error, and Text
 * leaves out the default port.
 */
#include "probe/dns/DnsServerAddress.h"

#include "text/DecimalNumber.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr unsigned MaxPort = 65535;
constexpr std::size_t MaxPortDigits = 5;

ParsedDnsServer Refused(std::string error) { return {std::nullopt, std::move(error)}; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::optional<uint16_t> ParsePort(std::string_view text)
{
    // Texts longer than five characters are refused before parsing, so "005353" fails even though
    // its value fits.
    const std::optional<unsigned> value = text.size() <= MaxPortDigits ? ParseDecimal<unsigned>(text) : std::nullopt;
    if (!value || *value == 0 || *value > MaxPort) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(*value);
}

// A question sent to any of these would reach no server, or many, or this
// machine by a way nobody meant.
std::string NotUnicast(const IpAddress& address)
{
    const std::string text = Quoted(address.Text());
    if (address.IsUnspecified()) {
        return text + " is the unspecified address, no server's; give the DNS server's own address";
    }
    if (address.IsBroadcast()) {
        return text + " is the broadcast address, no server's; give the DNS server's own address";
    }
    if (address.IsMulticast()) {
        return text + " is a multicast address, no single server's; give the DNS server's own address";
    }
    return {};
}

// The port after the address: none at all, or ':' and a number.
ParsedDnsServer WithPort(const IpAddress& address, std::string_view rest)
{
    if (std::string error = NotUnicast(address); !error.empty()) {
        return Refused(std::move(error));
    }
    if (rest.empty()) {
        return {DnsServerAddress{address, DnsServerAddress::DefaultPort}, {}};
    }
    if (rest.front() != ':') {
        return Refused("unexpected " + Quoted(rest) + " after the address");
    }
    if (rest.size() == 1) {
        return Refused("the port is missing after ':'");
    }
    const auto port = ParsePort(rest.substr(1));
    if (!port) {
        return Refused("the port " + Quoted(rest.substr(1)) + " is not a number from 1 to 65535");
    }
    return {DnsServerAddress{address, *port}, {}};
}

ParsedDnsServer ParseBracketed(std::string_view text)
{
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
        return Refused("the ']' after the IPv6 address is missing");
    }
    // This is the text between the brackets; whatever follows ']' goes to WithPort as the port
    // part.
    const std::string_view inside = text.substr(1, close - 1);
    const auto address = IpAddress::Parse(inside);
    // An IPv4 address that parses inside brackets is still refused.
    if (!address || address->Kind() != IpAddress::Family::V6) {
        return Refused(Quoted(inside) + " is not an IPv6 address (only an IPv6 address goes in brackets)");
    }
    return WithPort(*address, text.substr(close + 1));
}

}  // namespace

ParsedDnsServer DnsServerAddress::Parse(std::string_view text)
{
    if (text.empty()) {
        return Refused("the address is empty");
    }
    if (text.front() == '[') {
        return ParseBracketed(text);
    }
    const std::size_t colons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
    // Two or more colons can only be unbracketed IPv6; a single colon is taken as the IPv4 port
    // separator.
    if (colons > 1) {
        // "2001:db8::53:5353" is an address on its own: without brackets a
        // port could not be told from its last group.
        return Refused("an IPv6 address goes in brackets: [2001:db8::53] or [2001:db8::53]:5353");
    }
    // When there is no colon, find gives npos and substr keeps the whole text as the host.
    const std::string_view host = text.substr(0, text.find(':'));
    const auto address = IpAddress::Parse(host);
    if (!address) {
        return Refused(Quoted(host) + " is not an IPv4 address (give the server's address, not its name)");
    }
    return WithPort(*address, text.substr(host.size()));
}

std::string DnsServerAddress::Text() const
{
    const bool v6 = Address.Kind() == IpAddress::Family::V6;
    std::string text = v6 ? "[" + Address.Text() + "]" : Address.Text();
    // Port 53 is dropped, so "[2001:db8::53]:53" is written back as "[2001:db8::53]".
    if (Port != DefaultPort) {
        text += ":" + std::to_string(Port);
    }
    return text;
}

}  // namespace bootwell
