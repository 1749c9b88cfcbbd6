#include "net/local_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;

struct DiscoveryCase {
    const char* name;
    std::vector<Ipv4Octets> listed;
    std::vector<std::string> expected;
};

const DiscoveryCase kDiscoveryCases[] = {
    {"OneAddress", {{192, 168, 1, 10}}, {"192.168.1.10"}},
    {"HighOctetsUnsigned", {{10, 0, 200, 255}}, {"10.0.200.255"}},
    {"LongestText", {{255, 255, 255, 255}}, {"255.255.255.255"}},
    {"TwoInListOrder", {{192, 168, 1, 10}, {10, 0, 0, 1}}, {"192.168.1.10", "10.0.0.1"}},
    {"NoAddress", {}, {}},
    {"FirstFiveKept",
     {{10, 0, 0, 1},
      {10, 0, 0, 2},
      {10, 0, 0, 3},
      {10, 0, 0, 4},
      {10, 0, 0, 5},
      {10, 0, 0, 6},
      {10, 0, 0, 7}},
     {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}},
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) {
    *out << c.name;
}

class Discovery : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(Discovery, StoresTheListedAddresses) {
    const DiscoveryCase& c = GetParam();
    const LocalAddressSource source{[] { return true; }, [&] { return c.listed; }};
    std::vector<std::string> addresses{"stale"};
    ASSERT_TRUE(DiscoverLocalAddresses(source, addresses));
    EXPECT_THAT(addresses, ElementsAreArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, Discovery, testing::ValuesIn(kDiscoveryCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Discovery, UnreadableHostNameWritesNothing) {
    bool listed = false;
    const LocalAddressSource source{[] { return false; },
                                    [&] {
                                        listed = true;
                                        return std::vector<Ipv4Octets>{{10, 0, 0, 1}};
                                    }};
    std::vector<std::string> addresses{"192.168.1.10"};
    EXPECT_FALSE(DiscoverLocalAddresses(source, addresses));
    EXPECT_THAT(addresses, ElementsAreArray({"192.168.1.10"}));
    EXPECT_FALSE(listed);
}

} // namespace
