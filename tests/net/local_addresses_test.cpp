/*
 * Runs discovery against a LocalAddressSource made of two lambdas, so no real interface is read.
 * The first lambda says whether the host name could be read and the second returns the interface
 * list, which the code under test asks for only after the first has succeeded. Described builds
 * the entries, and Names flattens the outcome to "name address" strings that the matchers compare
 * in order.
 */
#include "net/local_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

InterfaceDescription Described(const std::string& name, const std::string& address) {
    InterfaceDescription entry;
    entry.name = name;
    entry.hasAddress = true;
    // Text that does not parse becomes address 0 instead of throwing.
    entry.address = ParseIpv4(address).value_or(0);
    entry.prefixLength = 24;
    return entry;
}

std::vector<std::string> Names(const std::vector<InterfaceDescription>& found) {
    std::vector<std::string> names;
    for (const InterfaceDescription& entry : found) {
        names.push_back(entry.name + " " + FormatIpv4(entry.address));
    }
    return names;
}

TEST(Discovery, HandsOnEveryInterfaceInTheSystemsOrder) {
    const std::vector<InterfaceDescription> listed{Described("tun0", "198.18.0.1"),
                                                   Described("eth0", "192.0.2.7"),
                                                   Described("eth0", "10.0.200.255")};
    const LocalAddressSource source{[] { return true; }, [&] { return listed; }};
    // The entry already in the vector must be gone afterwards, since success replaces the contents
    // and does not append to them.
    std::vector<InterfaceDescription> found{Described("stale", "192.0.2.99")};
    ASSERT_TRUE(DiscoverLocalAddresses(source, found));
    EXPECT_THAT(Names(found),
                testing::ElementsAre("tun0 198.18.0.1", "eth0 192.0.2.7", "eth0 10.0.200.255"));
}

TEST(Discovery, UnreadableHostNameWritesNothing) {
    bool listed = false;
    const LocalAddressSource source{[] { return false; },
                                    [&] {
                                        listed = true;
                                        return std::vector<InterfaceDescription>{
                                            Described("eth0", "10.0.0.1")};
                                    }};
    // On failure the caller's vector must keep what it held.
    std::vector<InterfaceDescription> found{Described("eth9", "192.168.1.10")};
    EXPECT_FALSE(DiscoverLocalAddresses(source, found));
    EXPECT_THAT(Names(found), testing::ElementsAre("eth9 192.168.1.10"));
    EXPECT_FALSE(listed);
}

} // namespace
