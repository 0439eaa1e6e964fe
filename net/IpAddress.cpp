/*
 * Parses, prints and classifies IPv4 and IPv6 addresses, held as a family plus a 16-byte array of
 * which IPv4 uses only the first four bytes. Parse picks the IPv6 parser whenever the text has a
 * colon, otherwise the dotted one, and builds the result through FromBytes. Text prints through
 * V4Text or V6Text in the short form. The Is... tests and NetworkHoldsPublic look an address up in
 * the NonPublicBlocks table, with InNetwork doing the prefix comparison. The unspecified,
 * broadcast and multicast tests first turn an IPv4-mapped IPv6 address into its IPv4 address with
 * Unmapped.
 */
#include "net/IpAddress.h"

#include "SocketApi.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <vector>

namespace bootwell {

namespace {

constexpr std::size_t V4Size = 4;
constexpr std::size_t V6Size = 16;
constexpr std::size_t V6Groups = 8;
constexpr int MaxV4Part = 255;
constexpr std::size_t MaxV4Digits = 3;
constexpr std::size_t MaxGroupDigits = 4;
constexpr int BitsPerByte = 8;
constexpr int HexBase = 16;

// A block of addresses that is not public: its first bytes, length and kind.
enum class BlockKind { Unspecified, Private, Loopback, LinkLocal, Multicast, Reserved };

// Start keeps only a block's first two bytes; BlockStart fills the rest with zero, which is right
// for every listed block, ::/127 included.
struct Block {
    IpAddress::Family Family;
    std::array<uint8_t, 2> Start;
    int Length;
    BlockKind Kind;
};

using enum IpAddress::Family;

// Documentation ranges (192.0.2.0/24, 2001:db8::/32) are left public on
// purpose: examples and tests stand for public addresses with them.
constexpr std::array<Block, 14> NonPublicBlocks{{
    {V4, {0, 0}, 8, BlockKind::Unspecified},
    {V4, {10, 0}, 8, BlockKind::Private},
    {V4, {100, 64}, 10, BlockKind::Private},  // shared, translated by carriers
    {V4, {127, 0}, 8, BlockKind::Loopback},
    {V4, {169, 254}, 16, BlockKind::LinkLocal},
    {V4, {172, 16}, 12, BlockKind::Private},
    {V4, {192, 168}, 16, BlockKind::Private},
    {V4, {224, 0}, 4, BlockKind::Multicast},
    {V4, {240, 0}, 4, BlockKind::Reserved},     // and the broadcast address
    {V6, {0, 0}, 127, BlockKind::Unspecified},  // :: and ::1; IsLoopback takes ::1 out
    {V6, {0xfc, 0}, 7, BlockKind::Private},     // unique local
    {V6, {0xfe, 0x80}, 10, BlockKind::LinkLocal},
    {V6, {0xfe, 0xc0}, 10, BlockKind::Reserved},  // site-local, long deprecated
    {V6, {0xff, 0}, 8, BlockKind::Multicast},
}};

// Builds the block's network address, for example {172, 16} as 172.16.0.0. FromBytes cannot fail
// here because the size is always 4 or 16.
IpAddress BlockStart(const Block& block)
{
    std::array<uint8_t, V6Size> bytes{};
    bytes[0] = block.Start[0];
    bytes[1] = block.Start[1];
    const std::size_t size = block.Family == V4 ? V4Size : V6Size;
    return *IpAddress::FromBytes(std::span<const uint8_t>(bytes.data(), size));
}

bool InBlock(const IpAddress& address, const Block& block, int prefixLength)
{
    return address.Kind() == block.Family && prefixLength >= block.Length &&
           address.InNetwork(BlockStart(block), block.Length);
}

bool InBlockOf(const IpAddress& address, BlockKind kind)
{
    return std::any_of(NonPublicBlocks.begin(), NonPublicBlocks.end(), [&](const Block& block) {
        return block.Kind == kind && InBlock(address, block, address.Bits());
    });
}

// Needed beside the Loopback kind because ::1 sits in the ::/127 block of kind Unspecified, and
// the table has no IPv6 loopback entry.
bool IsV6Loopback(const IpAddress& address)
{
    const auto bytes = address.Bytes();
    return address.Kind() == V6 && std::all_of(bytes.begin(), bytes.end() - 1, [](uint8_t b) { return b == 0; }) &&
           bytes.back() == 1;
}

// ::ffff:a.b.c.d reaches a.b.c.d.
IpAddress Unmapped(const IpAddress& address)
{
    // Bytes 0 to 9 are zero and bytes 10 and 11 are 0xff; the last four bytes, from offset 12,
    // become an IPv4 address. An IPv4 address, or any other IPv6 address, comes back unchanged.
    constexpr std::size_t MappedPrefix = 12;
    const auto bytes = address.Bytes();
    const bool mapped = address.Kind() == V6 &&
                        std::all_of(bytes.begin(), bytes.begin() + 10, [](uint8_t b) { return b == 0; }) &&
                        bytes[10] == 0xff && bytes[11] == 0xff;
    return mapped ? *IpAddress::FromBytes(bytes.subspan(MappedPrefix)) : address;
}

int HexValue(char c)
{
    if (IsAsciiDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // -1 tells the callers that the character is not a hex digit.
    return -1;
}

// One decimal part of a dotted address: 0 to 255 without a leading zero.
std::optional<uint8_t> ParseV4Part(std::string_view part)
{
    // At most three digits keeps the value within int, and "0" alone is the only part that may
    // begin with a zero; "00" and "01" are refused.
    if (part.empty() || part.size() > MaxV4Digits || (part.size() > 1 && part[0] == '0')) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : part) {
        if (!IsAsciiDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // Three digits still reach 999, so for example "256" is refused here.
    if (value > MaxV4Part) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

std::optional<std::array<uint8_t, V4Size>> ParseV4(std::string_view text)
{
    std::array<uint8_t, V4Size> bytes{};
    for (std::size_t i = 0; i < V4Size; ++i) {
        const std::size_t dot = text.find('.');
        const bool last = i + 1 == V4Size;
        // Exactly three dots are required. "1.2.3" runs out of dots before the last part, and in
        // "1.2.3.4.5" the last part still holds a dot, so both are refused.
        if ((dot == std::string_view::npos) != last) {
            return std::nullopt;
        }
        // substr with npos takes the rest, so the last part is the whole remaining text.
        const auto part = ParseV4Part(text.substr(0, dot));
        if (!part) {
            return std::nullopt;
        }
        bytes[i] = *part;
        text = last ? std::string_view() : text.substr(dot + 1);
    }
    return bytes;
}

// The 16-bit groups of one side of "::" (or of the whole address), a
// dotted tail counting as two; nothing when a group is not 1 to 4 hex
// digits or a dotted tail sits where it may not.
std::optional<std::vector<uint16_t>> ParseGroups(std::string_view text, bool tailAllowed)
{
    std::vector<uint16_t> groups;
    // An empty side of "::", as in "::1" or "1::", gives no groups rather than an error.
    if (text.empty()) {
        return groups;
    }
    for (;;) {
        const std::size_t colon = text.find(':');
        const std::string_view piece = text.substr(0, colon);
        const bool last = colon == std::string_view::npos;
        // Only the last piece may be dotted. An earlier dotted piece fails as hex, since '.' is no
        // hex digit.
        if (last && tailAllowed && piece.find('.') != std::string_view::npos) {
            const auto tail = ParseV4(piece);
            if (!tail) {
                return std::nullopt;
            }
            groups.push_back(static_cast<uint16_t>((*tail)[0] << BitsPerByte | (*tail)[1]));
            groups.push_back(static_cast<uint16_t>((*tail)[2] << BitsPerByte | (*tail)[3]));
            return groups;
        }
        // An empty piece refuses ":::" and a second "::", since the text after the first "::" then
        // begins with a colon.
        if (piece.empty() || piece.size() > MaxGroupDigits) {
            return std::nullopt;
        }
        unsigned value = 0;
        for (const char c : piece) {
            const int digit = HexValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * HexBase + static_cast<unsigned>(digit);
        }
        groups.push_back(static_cast<uint16_t>(value));
        if (last) {
            return groups;
        }
        text = text.substr(colon + 1);
        // Stops the loop early on overlong input; ParseV6 checks the exact count.
        if (groups.size() > V6Groups) {
            return std::nullopt;
        }
    }
}

std::optional<std::array<uint8_t, V6Size>> ParseV6(std::string_view text)
{
    const std::size_t gap = text.find("::");
    std::optional<std::vector<uint16_t>> head;
    std::optional<std::vector<uint16_t>> tail;
    if (gap == std::string_view::npos) {
        head = ParseGroups(text, true);
        tail.emplace();
        if (!head || head->size() != V6Groups) {
            return std::nullopt;
        }
    } else {
        // Only the side after "::" may end in a dotted tail.
        head = ParseGroups(text.substr(0, gap), false);
        tail = ParseGroups(text.substr(gap + 2), true);
        // "::" must stand for at least one zero group, so together the two sides must give fewer
        // than eight groups.
        if (!head || !tail || head->size() + tail->size() >= V6Groups) {
            return std::nullopt;
        }
    }
    std::array<uint16_t, V6Groups> groups{};
    std::copy(head->begin(), head->end(), groups.begin());
    // The tail is right-aligned and the gap stays zero. For example, "1::2" gives head [1] and
    // tail [2], so the groups are 1,0,0,0,0,0,0,2.
    std::copy(tail->begin(), tail->end(), groups.end() - static_cast<std::ptrdiff_t>(tail->size()));
    std::array<uint8_t, V6Size> bytes{};
    for (std::size_t i = 0; i < V6Groups; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(groups[i] >> BitsPerByte);
        bytes[2 * i + 1] = static_cast<uint8_t>(groups[i] & 0xff);
    }
    return bytes;
}

std::string V4Text(std::span<const uint8_t> bytes)
{
    std::string text;
    for (std::size_t i = 0; i < V4Size; ++i) {
        if (i > 0) {
            text += '.';
        }
        // uint8_t promotes to int here, so the byte is written as a decimal number, not as a
        // character.
        text += std::to_string(bytes[i]);
    }
    return text;
}

std::string HexGroup(unsigned value)
{
    constexpr std::string_view Digits = "0123456789abcdef";
    std::string text;
    // do-while makes a zero group print as "0"; digits are prepended, with no leading zeros.
    do {
        text.insert(text.begin(), Digits[value % HexBase]);
        value /= HexBase;
    } while (value != 0);
    return text;
}

// RFC 5952: lower case, no leading zeros, the longest run of two or more
// zero groups (the first of equals) as "::", an IPv4-mapped address with
// its dotted tail.
std::string V6Text(std::span<const uint8_t> bytes)
{
    std::array<unsigned, V6Groups> groups{};
    for (std::size_t i = 0; i < V6Groups; ++i) {
        groups[i] = static_cast<unsigned>(bytes[2 * i] << BitsPerByte | bytes[2 * i + 1]);
    }
    constexpr std::size_t MappedPrefixGroups = 6;
    // When groups 0 to 4 are zero and group 5 is 0xffff, only the first six groups print as hex
    // and the last four bytes print dotted.
    const bool mapped =
        std::all_of(groups.begin(), groups.begin() + 5, [](unsigned g) { return g == 0; }) && groups[5] == 0xffff;
    const std::size_t hexGroups = mapped ? MappedPrefixGroups : V6Groups;
    std::size_t bestStart = V6Groups;
    // Starting at 1 with ">" means only runs of two or more zero groups are chosen, and the first
    // of equal runs wins. For example, 2001:db8:0:0:1:0:0:1 prints as 2001:db8::1:0:0:1.
    std::size_t bestLength = 1;
    for (std::size_t i = 0; i < hexGroups;) {
        std::size_t j = i;
        while (j < hexGroups && groups[j] == 0) {
            ++j;
        }
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        // Skips past a whole zero run, or a single nonzero group.
        i = j == i ? i + 1 : j;
    }
    std::string text;
    for (std::size_t i = 0; i < hexGroups; ++i) {
        if (i == bestStart) {
            text += "::";
            // Jumps over the rest of the run. A later group then needs no extra colon because the
            // text ends in ':'.
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') {
            text += ':';
        }
        text += HexGroup(groups[i]);
    }
    if (mapped) {
        if (text.back() != ':') {
            text += ':';
        }
        text += V4Text(bytes.subspan(2 * MappedPrefixGroups));
    }
    return text;
}

}  // namespace

std::optional<IpAddress> IpAddress::FromBytes(std::span<const uint8_t> bytes)
{
    if (bytes.size() != V4Size && bytes.size() != V6Size) {
        return std::nullopt;
    }
    // The new address starts all zero, so an IPv4 address has its twelve unused bytes zero and the
    // defaulted comparison finds equal IPv4 addresses equal.
    IpAddress address;
    address.family_ = bytes.size() == V4Size ? Family::V4 : Family::V6;
    std::copy(bytes.begin(), bytes.end(), address.bytes_.begin());
    return address;
}

std::optional<IpAddress> IpAddress::FromSocketAddress(const sockaddr& address)
{
    // The caller's sockaddr must really be a sockaddr_in or sockaddr_in6, as its family says. The
    // address bytes are stored in network order, which is the order the address is written in.
    if (address.sa_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        return FromBytes({reinterpret_cast<const uint8_t*>(&v4.sin_addr), sizeof v4.sin_addr});
    }
    if (address.sa_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        return FromBytes({reinterpret_cast<const uint8_t*>(&v6.sin6_addr), sizeof v6.sin6_addr});
    }
    return std::nullopt;
}

std::optional<IpAddress> IpAddress::Parse(std::string_view text)
{
    if (text.find(':') == std::string_view::npos) {
        const auto bytes = ParseV4(text);
        return bytes ? FromBytes(*bytes) : std::nullopt;
    }
    const auto bytes = ParseV6(text);
    return bytes ? FromBytes(*bytes) : std::nullopt;
}

std::span<const uint8_t> IpAddress::Bytes() const
{
    return std::span<const uint8_t>(bytes_.data(), family_ == Family::V4 ? V4Size : V6Size);
}

std::string IpAddress::Text() const { return family_ == Family::V4 ? V4Text(Bytes()) : V6Text(Bytes()); }

bool IpAddress::IsLoopback() const { return InBlockOf(*this, BlockKind::Loopback) || IsV6Loopback(*this); }

bool IpAddress::IsLinkLocal() const { return InBlockOf(*this, BlockKind::LinkLocal); }

bool IpAddress::IsPrivate() const { return InBlockOf(*this, BlockKind::Private); }

bool IpAddress::IsPublic() const { return NetworkHoldsPublic(Bits()); }

bool IpAddress::IsUnspecified() const
{
    const IpAddress address = Unmapped(*this);
    return InBlockOf(address, BlockKind::Unspecified) && !address.IsLoopback();
}

bool IpAddress::IsBroadcast() const
{
    const IpAddress address = Unmapped(*this);
    const auto bytes = address.Bytes();
    return bytes.size() == V4Size && std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xff; });
}

bool IpAddress::IsMulticast() const { return InBlockOf(Unmapped(*this), BlockKind::Multicast); }

bool IpAddress::InNetwork(const IpAddress& network, int prefixLength) const
{
    // A prefix longer than the address or below zero matches nothing.
    if (family_ != network.family_ || prefixLength < 0 || prefixLength > Bits()) {
        return false;
    }
    const int wholeBytes = prefixLength / BitsPerByte;
    if (!std::equal(bytes_.begin(), bytes_.begin() + wholeBytes, network.bytes_.begin())) {
        return false;
    }
    const int restBits = prefixLength % BitsPerByte;
    if (restBits == 0) {
        return true;
    }
    const auto mask = static_cast<uint8_t>(0xff << (BitsPerByte - restBits));
    return (bytes_[wholeBytes] & mask) == (network.bytes_[wholeBytes] & mask);
}

bool IpAddress::NetworkHoldsPublic(int prefixLength) const
{
    // A network that spans two neighbouring blocks counts as holding public
    // addresses: its answer is then "cannot tell", never a wrong "no".
    return std::none_of(NonPublicBlocks.begin(), NonPublicBlocks.end(),
                        [&](const Block& block) { return InBlock(*this, block, prefixLength); });
}

std::string IpAddress::ReverseName() const
{
    std::string name;
    const auto bytes = Bytes();
    if (family_ == Family::V4) {
        for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
            name += std::to_string(*byte) + ".";
        }
        return name + "in-addr.arpa";
    }
    constexpr std::string_view Digits = "0123456789abcdef";
    // Each byte from the last gives its low nibble and then its high nibble, so 0xdb becomes
    // "b.d.".
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
        name += Digits[*byte & 0xf];
        name += '.';
        name += Digits[*byte >> 4];
        name += '.';
    }
    return name + "ip6.arpa";
}

}  // namespace bootwell
