#include "assign/discovery.h"
#include "net/neighbour_table.h"

#include <gtest/gtest.h>

namespace {

InterfaceDescription Adapter(unsigned index, const char* address, int prefixLength,
                             bool pointToPoint = false) {
    InterfaceDescription adapter;
    adapter.name = "eth" + std::to_string(index);
    adapter.index = index;
    adapter.kind = LinkKind::Ethernet;
    adapter.up = adapter.running = adapter.lowerLayerUp = true;
    adapter.hasAddress = true;
    adapter.address = ParseIpv4(address).value();
    adapter.prefixLength = prefixLength;
    adapter.pointToPoint = pointToPoint;
    return adapter;
}

TEST(DiscoveryTest, SweepsEachSubnetWithHostsOnce) {
    InterfaceDescription noAddress = Adapter(6, "0.0.0.0", 0);
    noAddress.hasAddress = false;
    const std::vector<InterfaceDescription> adapters{
        Adapter(2, "192.0.2.10", 24),
        Adapter(2, "192.0.2.11", 24),   // a second address in the same subnet
        Adapter(2, "198.51.100.1", 24), // a second subnet on the same link
        Adapter(3, "192.0.2.10", 24),   // the same subnet on another link: its own hosts
        Adapter(4, "10.9.0.1", 30),
        Adapter(4, "10.9.1.1", 31),       // only the two ends
        Adapter(5, "10.8.0.1", 24, true), // point to point: the other end is no device
        Adapter(7, "10.1.5.1", 16),       // swept as the /22 around it
        Adapter(7, "10.1.200.1", 16),     // another /22 of the same /16
        Adapter(7, "10.1.6.9", 16),       // within the first /22
        noAddress,
    };
    std::vector<std::pair<unsigned, std::string>> swept;
    for (const SweepSubnet& subnet : DiscoverySubnets(adapters)) {
        swept.emplace_back(subnet.interfaceIndex,
                           FormatIpv4(subnet.local) + "/" + std::to_string(subnet.prefixLength));
    }
    const std::vector<std::pair<unsigned, std::string>> expected{
        {2, "192.0.2.10/24"}, {2, "198.51.100.1/24"}, {3, "192.0.2.10/24"},
        {4, "10.9.0.1/30"},   {7, "10.1.5.1/16"},     {7, "10.1.200.1/16"},
    };
    EXPECT_EQ(swept, expected);
}

} // namespace

namespace {

// The listen tool's lines as a run writes them, each to the sighting it makes.
TEST(HeardLineReaderTest, MakesASightingOfEachFrameADeviceSent) {
    const std::string us = "02-00-5e-10-00-01";
    const std::string device = "02-77-00-00-00-07";
    const struct {
        std::string line;
        bool sighting;
        HeardBy how;
        const char* address; // nullptr: none
        const char* hostName;
    } cases[] = {
        {"quillon-listen 1", false, HeardBy::Arp, nullptr, ""},
        {"listening 2 " + us + " 192.0.2.1/24", false, HeardBy::Arp, nullptr, ""},
        {"arp 2 probe " + device + " 0.0.0.0 00-00-00-00-00-00 192.0.2.77", true, HeardBy::ArpProbe,
         nullptr, ""},
        {"arp 2 announcement " + device + " 192.0.2.77 00-00-00-00-00-00 192.0.2.77", true,
         HeardBy::ArpAnnouncement, "192.0.2.77", ""},
        {"arp 2 gratuitous-reply " + device + " 192.0.2.77 ff-ff-ff-ff-ff-ff 192.0.2.77", true,
         HeardBy::GratuitousArp, "192.0.2.77", ""},
        {"arp 2 request " + device + " 192.0.2.77 00-00-00-00-00-00 192.0.2.9", true, HeardBy::Arp,
         "192.0.2.77", ""},
        // A reply to this computer's own request: the sweep's answer.
        {"arp 2 reply " + device + " 192.0.2.77 " + us + " 192.0.2.1", true, HeardBy::SweepAnswer,
         "192.0.2.77", ""},
        // A reply to another station: only overheard.
        {"arp 2 reply " + device + " 192.0.2.77 02-00-00-00-00-09 192.0.2.9", true, HeardBy::Arp,
         "192.0.2.77", ""},
        {"dhcp 2 discover " + device + " 0.0.0.0 192.0.2.50 cam-7 ACME", true,
         HeardBy::DhcpDiscover, nullptr, "cam-7"},
        {"dhcp 2 request " + device + " 192.0.2.77 0.0.0.0 - -", true, HeardBy::DhcpRequest,
         "192.0.2.77", ""},
        {"dhcp 2 bootp " + device + " 0.0.0.0 0.0.0.0 - -", true, HeardBy::Bootp, nullptr, ""},
        {"dhcp 2 other " + device + " 0.0.0.0 0.0.0.0 - -", true, HeardBy::Bootp, nullptr, ""},
        // This computer's own frame, and one from an interface the tool does not listen on.
        {"arp 2 request " + us + " 192.0.2.1 00-00-00-00-00-00 192.0.2.77", false, HeardBy::Arp,
         nullptr, ""},
        {"arp 3 request " + device + " 192.0.2.77 00-00-00-00-00-00 192.0.2.9", false, HeardBy::Arp,
         nullptr, ""},
        {"swept 2 253", false, HeardBy::Arp, nullptr, ""},
        {"end 12 1", false, HeardBy::Arp, nullptr, ""},
    };
    HeardLineReader reader;
    for (const auto& c : cases) {
        const std::optional<Sighting> sighting = reader.Take(c.line, DeviceClock::time_point{});
        ASSERT_EQ(sighting.has_value(), c.sighting) << c.line;
        if (!sighting) {
            continue;
        }
        EXPECT_EQ(MacText(sighting->mac), "02-77-00-00-00-07") << c.line;
        EXPECT_EQ(sighting->adapterIndex, 2u) << c.line;
        EXPECT_EQ(sighting->how, c.how) << c.line;
        EXPECT_EQ(sighting->address, c.address ? ParseIpv4(c.address) : std::optional<Ipv4>())
            << c.line;
        EXPECT_EQ(sighting->hostName, c.hostName) << c.line;
    }
    EXPECT_EQ(reader.Unreadable(), 0u);
    EXPECT_EQ(reader.SubnetsSwept(), 1u);
    EXPECT_TRUE(reader.Ended());
    EXPECT_EQ(reader.Frames(), 12u);
    EXPECT_EQ(reader.Malformed(), 1u);
}

// Lines before the header, of another version of the format, or malformed count as unreadable
// and make nothing.
TEST(HeardLineReaderTest, TakesNothingItCannotRead) {
    const std::string probe = "arp 2 probe 02-77-00-00-00-07 0.0.0.0 00-00-00-00-00-00 192.0.2.7";
    HeardLineReader reader;
    EXPECT_FALSE(reader.Take(probe, {}));              // before the header
    EXPECT_FALSE(reader.Take("quillon-listen 2", {})); // a later format
    EXPECT_FALSE(reader.Take("listening 2 02-00-5e-10-00-01 192.0.2.1/24", {}));
    EXPECT_FALSE(reader.Take(probe, {}));
    EXPECT_FALSE(reader.Take("quillon-listen 1", {}));
    EXPECT_FALSE(reader.Take(probe, {})); // read, but no listening line for interface 2 yet
    EXPECT_FALSE(reader.Take("listening 2 02-00-5e-10-00-01 192.0.2.1/24", {}));
    EXPECT_FALSE(reader.Take("arp 2 probe \x1b[2J", {}));
    EXPECT_TRUE(reader.Take(probe, {}));
    EXPECT_EQ(reader.Unreadable(), 5u);
    EXPECT_FALSE(reader.Ended());
}

} // namespace
