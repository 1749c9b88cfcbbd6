/*
 * Hands DeviceList made-up sightings and checks the one entry it keeps for each MAC: what a new
 * sighting replaces, what it leaves, when two devices are marked as rivals for an address, and
 * which device goes when the list is full. Time is passed in with each sighting, so ages are exact
 * and no test waits.
 */
#include "assign/device_list.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr Ipv4 kX = 0xC0000232; // 192.0.2.50
constexpr Ipv4 kY = 0xC0000233; // 192.0.2.51

MacAddress Mac(std::uint8_t last) {
    return {0x00, 0x1A, 0x2B, 0x00, 0x00, last};
}

DeviceClock::time_point At(int second) {
    return DeviceClock::time_point(std::chrono::seconds(second));
}

Sighting Heard(std::uint8_t mac, std::optional<Ipv4> address, HeardBy how, int second = 0) {
    Sighting sighting;
    sighting.mac = Mac(mac);
    sighting.address = address;
    sighting.adapterIndex = 2;
    sighting.how = how;
    sighting.when = At(second);
    return sighting;
}

TEST(DeviceListTest, OneEntryPerMacThatKeepsWhatItLearnt) {
    DeviceList list;
    // Powering on: a DISCOVER with a host name, probes, then the announcement.
    Sighting discover = Heard(1, std::nullopt, HeardBy::DhcpDiscover, 1);
    discover.hostName = "cam-7";
    discover.vendorClass = "ACME";
    EXPECT_EQ(list.Hear(discover), DeviceChange::Added);
    // The probe changes how the device was last heard, so the result is Changed; the same probe a
    // second later moves only the time and gives Heard.
    EXPECT_EQ(list.Hear(Heard(1, std::nullopt, HeardBy::ArpProbe, 2)), DeviceChange::Changed);
    EXPECT_EQ(list.Hear(Heard(1, std::nullopt, HeardBy::ArpProbe, 3)), DeviceChange::Heard);
    EXPECT_EQ(list.Hear(Heard(1, kX, HeardBy::ArpAnnouncement, 4)), DeviceChange::Changed);
    // A later probe (another address wanted) says nothing of the one it holds.
    EXPECT_EQ(list.Hear(Heard(1, std::nullopt, HeardBy::ArpProbe, 5)), DeviceChange::Changed);
    ASSERT_EQ(list.Size(), 1u);
    const std::optional<HeardDevice> device = list.Find(Mac(1));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->address, kX);
    EXPECT_EQ(device->how, HeardBy::ArpProbe);
    EXPECT_EQ(device->hostName, "cam-7"); // sightings without one keep it
    EXPECT_EQ(device->vendorClass, "ACME");
    EXPECT_EQ(device->firstHeard, At(1));
    EXPECT_EQ(device->lastHeard, At(5));
    EXPECT_FALSE(device->conflict);
}

TEST(DeviceListTest, TwoMacsClaimingOneAddressAreBothMarkedUntilOneMoves) {
    DeviceList list;
    list.Hear(Heard(1, kX, HeardBy::Arp));
    list.Hear(Heard(2, kX, HeardBy::GratuitousArp));
    list.Hear(Heard(3, std::nullopt, HeardBy::ArpProbe)); // wants nothing claimed yet
    EXPECT_TRUE(list.Find(Mac(1))->conflict);
    EXPECT_TRUE(list.Find(Mac(2))->conflict);
    EXPECT_FALSE(list.Find(Mac(3))->conflict);
    list.Hear(Heard(2, kY, HeardBy::DhcpRequest));
    for (const HeardDevice& device : list.Devices()) {
        EXPECT_FALSE(device.conflict) << static_cast<int>(device.mac[5]);
    }
}

TEST(DeviceListTest, AFullListDropsTheDeviceHeardLongestAgo) {
    DeviceList list(3);
    list.Hear(Heard(1, kX, HeardBy::Arp, 1));
    list.Hear(Heard(2, kX, HeardBy::Arp, 2)); // in conflict with 1
    list.Hear(Heard(3, kY, HeardBy::Arp, 3));
    list.Hear(Heard(1, kX, HeardBy::Arp, 4)); // 1 heard again: 2 is now the oldest
    // The last times are now 4 for device 1, 2 for device 2 and 3 for device 3, so the fourth
    // device takes the place of 2.
    EXPECT_EQ(list.Hear(Heard(4, std::nullopt, HeardBy::Bootp, 5)), DeviceChange::Added);
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.Dropped(), 1u);
    EXPECT_FALSE(list.Find(Mac(2)));
    EXPECT_FALSE(list.Find(Mac(1))->conflict); // its rival left with its claim
    std::vector<std::uint8_t> order;
    for (const HeardDevice& device : list.Devices()) {
        order.push_back(device.mac[5]);
    }
    // Devices come most recently heard first, here at seconds 5, 4 and 3.
    EXPECT_EQ(order, (std::vector<std::uint8_t>{4, 1, 3}));
}

TEST(DeviceListTest, AFloodOfRandomMacsNeverGrowsItPastItsBound) {
    DeviceList list;
    // A fixed seed gives the same MACs on each run. The exact count of drops below relies on them
    // being distinct, as a repeat would update an entry instead of adding one.
    std::mt19937_64 random(7);
    for (int i = 0; i < 3 * static_cast<int>(DeviceList::kMostDevices); ++i) {
        Sighting sighting = Heard(0, static_cast<Ipv4>(random()), HeardBy::ArpAnnouncement, i);
        const std::uint64_t bits = random();
        for (std::size_t octet = 0; octet < sighting.mac.size(); ++octet) {
            sighting.mac[octet] = static_cast<std::uint8_t>(bits >> (8 * octet));
        }
        // Clears the group bit, the lowest of the first octet; about half of the random MACs would
        // otherwise be ignored and the counts would fall short.
        sighting.mac[0] &= 0xFE; // a device's address, never a group's
        list.Hear(sighting);
    }
    EXPECT_EQ(list.Size(), DeviceList::kMostDevices);
    EXPECT_EQ(list.Dropped(), 2 * DeviceList::kMostDevices);
}

TEST(DeviceListTest, WhatNoDeviceSendsIsIgnored) {
    DeviceList list;
    // All zeros, broadcast and a multicast address: the last two have the group bit set. Hear
    // answers with an empty result for these, not with a DeviceChange.
    for (const MacAddress& mac : {MacAddress{}, MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                  MacAddress{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}}) {
        Sighting sighting = Heard(0, kX, HeardBy::Arp);
        sighting.mac = mac;
        EXPECT_FALSE(list.Hear(sighting));
    }
    EXPECT_EQ(list.Size(), 0u);
    // An address of 0.0.0.0 is none: two such devices are no conflict.
    list.Hear(Heard(1, Ipv4{0}, HeardBy::Bootp));
    list.Hear(Heard(2, Ipv4{0}, HeardBy::Bootp));
    EXPECT_FALSE(list.Find(Mac(1))->address);
    EXPECT_FALSE(list.Find(Mac(2))->conflict);
}

} // namespace
