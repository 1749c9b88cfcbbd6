/*
 * Checks which IPv4 addresses are refused as a device's target and how each refusal is worded. A
 * table pairs addresses with the expected refusal and sentence, and one parameterized test runs
 * the rows against a fixed list of local subnets, so the results do not depend on the network of
 * the machine that runs them. A last test passes no subnets at all, which leaves the checks on
 * fixed address blocks.
 */
#include "net/target_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A malformed literal makes value() throw; in kLocal, which is built before main, that ends the
// test program.
Ipv4 Address(const char* text) {
    return ParseIpv4(text).value();
}

// This computer: a /24, a /30, a /31, a lone /32 and the loopback.
const std::vector<LocalSubnet> kLocal = {{Address("10.91.0.1"), 24},
                                         {Address("192.168.7.9"), 30},
                                         {Address("172.16.0.1"), 31},
                                         {Address("203.0.113.5"), 32},
                                         {Address("127.0.0.1"), 8}};

struct TargetCase {
    const char* target;
    TargetRefusal refusal;
    const char* description; // empty for an address a device can take
};

// GoogleTest finds this by argument-dependent lookup and shows the address instead of the struct's
// bytes.
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.target;
}

const TargetCase kCases[] = {
    {"0.0.0.0", TargetRefusal::ThisNetwork,
     "0.0.0.0 is in 0.0.0.0/8, which names this network, not a host"},
    {"0.255.255.255", TargetRefusal::ThisNetwork,
     "0.255.255.255 is in 0.0.0.0/8, which names this network, not a host"},
    {"1.0.0.0", TargetRefusal::None, ""},
    {"127.0.0.1", TargetRefusal::Loopback, "127.0.0.1 is a loopback address"},
    {"127.255.255.254", TargetRefusal::Loopback, "127.255.255.254 is a loopback address"},
    {"126.255.255.255", TargetRefusal::None, ""},
    {"128.0.0.0", TargetRefusal::None, ""},
    {"223.255.255.255", TargetRefusal::None, ""},
    {"224.0.0.1", TargetRefusal::Multicast, "224.0.0.1 is a multicast address"},
    {"239.255.255.255", TargetRefusal::Multicast, "239.255.255.255 is a multicast address"},
    {"240.0.0.1", TargetRefusal::Reserved, "240.0.0.1 is in the reserved block 240.0.0.0/4"},
    {"255.255.255.254", TargetRefusal::Reserved,
     "255.255.255.254 is in the reserved block 240.0.0.0/4"},
    {"255.255.255.255", TargetRefusal::LimitedBroadcast,
     "255.255.255.255 is the broadcast address"},
    {"10.91.0.1", TargetRefusal::OwnAddress, "10.91.0.1 is an address of this computer"},
    {"10.91.0.0", TargetRefusal::SubnetNetwork, "10.91.0.0 is the network address of 10.91.0.0/24"},
    {"10.91.0.255", TargetRefusal::SubnetBroadcast,
     "10.91.0.255 is the broadcast address of 10.91.0.0/24"},
    {"10.91.0.50", TargetRefusal::None, ""},
    {"10.91.1.0", TargetRefusal::None, ""},
    {"192.168.7.8", TargetRefusal::SubnetNetwork,
     "192.168.7.8 is the network address of 192.168.7.8/30"},
    {"192.168.7.11", TargetRefusal::SubnetBroadcast,
     "192.168.7.11 is the broadcast address of 192.168.7.8/30"},
    {"192.168.7.10", TargetRefusal::None, ""},
    // A /31 link and a lone /32 have no network or broadcast address.
    {"172.16.0.0", TargetRefusal::None, ""},
    {"172.16.0.1", TargetRefusal::OwnAddress, "172.16.0.1 is an address of this computer"},
    {"203.0.113.4", TargetRefusal::None, ""},
    {"203.0.113.5", TargetRefusal::OwnAddress, "203.0.113.5 is an address of this computer"},
    {"192.0.2.50", TargetRefusal::None, ""},
};

class TargetAddressTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetAddressTest, RefusesWhatCannotBeADevicesAddress) {
    const Ipv4 target = Address(GetParam().target);
    const TargetCheck check = CheckTargetAddress(target, kLocal);
    EXPECT_EQ(check.refusal, GetParam().refusal);
    EXPECT_EQ(DescribeRefusal(target, check), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetAddressTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) {
                             std::string name = param.param.target;
                             for (char& c : name) {
                                 c = c == '.' ? '_' : c;
                             }
                             return name;
                         });

TEST(TargetAddressTest, WithoutLocalAddressesOnlyTheFixedBlocksAreRefused) {
    // With kLocal this address is refused as a network address; without a subnet nothing marks it.
    EXPECT_EQ(CheckTargetAddress(Address("10.91.0.0"), {}).refusal, TargetRefusal::None);
    EXPECT_EQ(CheckTargetAddress(Address("224.0.0.251"), {}).refusal, TargetRefusal::Multicast);
}

} // namespace
