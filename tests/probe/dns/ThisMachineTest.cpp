// This machine as its interfaces show it, and the addresses each check
// takes from it.
#include "probe/dns/ThisMachine.h"
#include "tests/support/TableResolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace bootwell {
namespace {

TEST(ThisMachine, TheLocalMachineHasEachAddressOnceInOrderAndTheHostNameGiven)
{
    // Local reads the real interfaces, so the test cannot know which addresses appear. It checks
    // only the host name, that no address repeats and the order of the list.
    const ThisMachine machine = ThisMachine::Local("srv1.example.com");
    EXPECT_EQ(machine.HostName, "srv1.example.com");
    const std::set<IpAddress> distinct(machine.Addresses.begin(), machine.Addresses.end());
    // The set is both distinct and sorted by IpAddress's ordering, so equality proves Addresses
    // has no duplicates and already follows that order.
    EXPECT_EQ(std::vector(distinct.begin(), distinct.end()), machine.Addresses);
}

// Whichever order the platform lists its interfaces in, the report lists
// the addresses alike: IPv4 first, then by their bytes.
TEST(ThisMachine, ListsItsAddressesInOneOrderWhateverOrderTheyCameIn)
{
    std::vector<IpAddress> addresses;
    for (const char* text : {"2001:db8::2", "192.0.2.2", "fd00::2", "10.0.0.5", "192.0.2.2", "::1", "127.0.0.1"}) {
        addresses.push_back(*IpAddress::Parse(text));
    }
    const ThisMachine machine = ThisMachine::Of("srv1", addresses);
    std::vector<std::string> texts;
    for (const IpAddress& address : machine.Addresses) {
        texts.push_back(address.Text());
    }
    // IPv4 comes first, then IPv6, each by bytes: 10 < 127 < 192 in the first byte, and ::1 <
    // 2001:… < fd00:… in the leading bytes.
    EXPECT_EQ(texts, (std::vector<std::string>{"10.0.0.5", "127.0.0.1", "192.0.2.2", "::1", "2001:db8::2", "fd00::2"}));
}

TEST(ThisMachine, PublicAndReverseAddressesLeaveOutWhatTheWorldCannotReach)
{
    const ThisMachine machine = test::MachineAt(
        {"127.0.0.1", "::1", "192.0.2.2", "10.0.0.5", "fe80::1", "169.254.3.3", "2001:db8::2", "fd00::2", "224.0.0.1"});
    const auto texts = [](const std::vector<IpAddress>& addresses) {
        std::vector<std::string> found;
        std::transform(addresses.begin(), addresses.end(), std::back_inserter(found),
                       [](const IpAddress& address) { return address.Text(); });
        return found;
    };
    EXPECT_EQ(texts(machine.PublicAddresses()), (std::vector<std::string>{"192.0.2.2", "2001:db8::2"}));
    EXPECT_EQ(texts(machine.ReverseAddresses()),
              (std::vector<std::string>{"10.0.0.5", "192.0.2.2", "2001:db8::2", "fd00::2"}));
    // Holds covers every address of the machine, including the link-local one that neither list
    // above keeps.
    EXPECT_TRUE(machine.Holds(*IpAddress::Parse("fe80::1")));
    EXPECT_FALSE(machine.Holds(*IpAddress::Parse("192.0.2.3")));
}

}  // namespace
}  // namespace bootwell
