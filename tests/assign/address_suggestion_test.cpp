/*
 * Checks how a free address is proposed for a device. SuggestAddress walks the hosts of a subnet
 * and gives the first one not taken, WantsSuggestion decides whether a proposal is called for, and
 * LikeliestSubnet picks the subnet to propose from.
 */
#include "assign/address_suggestion.h"

#include "support/address_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a subnet from the adapter's own address and prefix length, not from the network address.
SweepSubnet Subnet(unsigned interfaceIndex, const char* local, int prefixLength) {
    return SweepSubnet{interfaceIndex, Ip(local), prefixLength};
}

struct SuggestionCase {
    const char* name;
    SweepSubnet subnet;
    std::vector<Ipv4> taken;
    // Empty when the subnet has no host address left to offer.
    std::optional<Ipv4> expected;
};

void PrintTo(const SuggestionCase& c, std::ostream* os) {
    *os << c.name;
}

class SuggestAddressTest : public testing::TestWithParam<SuggestionCase> {};

TEST_P(SuggestAddressTest, TakesTheFirstHostAddressNothingHolds) {
    EXPECT_EQ(SuggestAddress(GetParam().subnet, GetParam().taken), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestAddressTest,
    testing::Values(
        // The network address is never offered, nor the adapter's own.
        SuggestionCase{"AfterTheAdaptersOwn", Subnet(2, "192.0.2.1", 24), {}, Ip("192.0.2.2")},
        SuggestionCase{"AroundTheTaken",
                       Subnet(2, "192.0.2.10", 24),
                       {Ip("192.0.2.1"), Ip("192.0.2.2"), Ip("192.0.2.4")},
                       Ip("192.0.2.3")},
        // A /30 has two hosts: the adapter and the gateway; the broadcast is not a host.
        SuggestionCase{"NoneLeft", Subnet(2, "192.0.2.1", 30), {Ip("192.0.2.2")}, std::nullopt},
        SuggestionCase{"NoHostsInA31", Subnet(2, "192.0.2.0", 31), {}, std::nullopt},
        // In a wide subnet, only the /22 a sweep covers, around the adapter's address.
        SuggestionCase{
            "InTheSweptPartOfAWideSubnet", Subnet(2, "10.1.9.7", 16), {}, Ip("10.1.8.1")}),
    [](const testing::TestParamInfo<SuggestionCase>& p) { return std::string(p.param.name); });

TEST(AddressSuggestionTest, WantedForNoAddressOrOneNoSubnetHolds) {
    const std::vector<SweepSubnet> subnets{Subnet(2, "192.0.2.1", 24), Subnet(3, "10.0.0.1", 8)};
    EXPECT_TRUE(WantsSuggestion(std::nullopt, subnets));
    EXPECT_TRUE(WantsSuggestion(Ip("169.254.7.9"), subnets));
    EXPECT_FALSE(WantsSuggestion(Ip("192.0.2.77"), subnets));
    EXPECT_FALSE(WantsSuggestion(Ip("10.200.0.5"), subnets));
}

TEST(AddressSuggestionTest, TheSubnetOfTheInterfaceItWasHeardOn) {
    const std::vector<SweepSubnet> subnets{Subnet(2, "192.0.2.1", 24), Subnet(3, "10.0.0.1", 8),
                                           Subnet(3, "10.9.0.1", 16)};
    // Interface 3 has two subnets and the first listed wins, not the one with the longer prefix.
    // The result points into the caller's vector, which therefore has to outlive it.
    EXPECT_EQ(LikeliestSubnet(subnets, 3), &subnets[1]);
    // No subnet is on interface 9, so the first of the list is the fallback.
    EXPECT_EQ(LikeliestSubnet(subnets, 9), &subnets[0]);
    EXPECT_EQ(LikeliestSubnet({}, 2), nullptr);
}

} // namespace
