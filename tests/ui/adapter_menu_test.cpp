/*
 * Checks how discovered interfaces become checkable menu entries and the ordered list of addresses
 * a run tries. Each test fills its own menu, then reads the entries, toggles commands or asks for
 * a run's addresses. A toggle changes state that both the entries and later runs see, so the order
 * of steps within a test matters.
 */
#include "fake_system_services.h"
#include "ui/adapter_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Addresses in dotted decimal, to compare with.
std::vector<std::string> Texts(const std::vector<Ipv4>& addresses) {
    std::vector<std::string> texts;
    for (const Ipv4 address : addresses) {
        texts.push_back(FormatIpv4(address));
    }
    return texts;
}

using testing::ElementsAre;
using testing::ElementsAreArray;

// What discovery finds on a laptop: Wi-Fi, a VPN tunnel whose client is not connected, and
// the Ethernet port the device hangs on.
std::vector<InterfaceDescription> Laptop() {
    return {UsableAdapter("wlan0", "192.168.1.23"), IdleTunnel("tun0", "198.18.0.1"),
            UsableAdapter("eth0", "192.0.2.1")};
}

// Matches the whole entry text. A missing entry fails the test but lets it go on with 0, a command
// Toggle refuses.
unsigned CommandOf(const AdapterMenu& menu, const std::string& text) {
    for (const MenuEntry& entry : menu.Entries()) {
        if (entry.text == text) {
            return entry.commandId;
        }
    }
    ADD_FAILURE() << "no entry " << text;
    return 0;
}

TEST(AdapterMenu, ListsTheUsableAdaptersAllChecked) {
    AdapterMenu menu;
    menu.Fill(Laptop());
    ASSERT_EQ(menu.Count(), 2u);
    const std::vector<MenuEntry> entries = menu.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "192.168.1.23 (wlan0)");
    EXPECT_EQ(entries[1].text, "192.0.2.1 (eth0)");
    EXPECT_TRUE(entries[0].checked && entries[1].checked);
    // Commands a system menu can carry: the low four bits clear, none the About command's.
    EXPECT_EQ(entries[0].commandId % 16, 0u);
    EXPECT_EQ(entries[1].commandId % 16, 0u);
    EXPECT_NE(entries[0].commandId, entries[1].commandId);
    EXPECT_GT(entries[0].commandId, 0x0010u);
}

TEST(AdapterMenu, EachRunTriesTheCheckedOnesLikeliestFirst) {
    AdapterMenu menu;
    menu.Fill(Laptop());
    const Ipv4 device = *ParseIpv4("192.0.2.50");
    EXPECT_THAT(Texts(menu.ForRun(device, 5)), ElementsAre("192.0.2.1", "192.168.1.23"));
    // This target is near neither address, so the order of discovery stands.
    EXPECT_THAT(Texts(menu.ForRun(*ParseIpv4("203.0.113.9"), 5)),
                ElementsAre("192.168.1.23", "192.0.2.1"));

    const unsigned ethernet = CommandOf(menu, "192.0.2.1 (eth0)");
    // Toggle returns the entry's new state, here false for unchecked; nullopt is kept for commands
    // that belong to no entry.
    EXPECT_EQ(menu.Toggle(ethernet), false);
    EXPECT_THAT(Texts(menu.ForRun(device, 5)), ElementsAre("192.168.1.23"));
    EXPECT_FALSE(menu.Entries()[1].checked);
    EXPECT_EQ(menu.Toggle(ethernet), true);
    EXPECT_THAT(Texts(menu.ForRun(device, 5)), ElementsAre("192.0.2.1", "192.168.1.23"));

    EXPECT_EQ(menu.Toggle(CommandOf(menu, "192.168.1.23 (wlan0)")), false);
    EXPECT_EQ(menu.Toggle(ethernet), false);
    // With nothing checked the list is empty; it does not fall back to all adapters.
    EXPECT_TRUE(Texts(menu.ForRun(device, 5)).empty());
}

TEST(AdapterMenu, OtherCommandsAreNotAdapters) {
    AdapterMenu menu;
    menu.Fill(Laptop());
    const unsigned first = menu.Entries()[0].commandId;
    // Toggle wants the exact command, so first + 1 is refused and a caller must clear the low bits
    // beforehand. Two entries occupy first and first + step, which makes first + 2 * step the
    // first one past the list.
    for (const unsigned command : {0x0010u, first + 1, first + 2 * kAdapterCommandStep, 0u}) {
        EXPECT_EQ(menu.Toggle(command), std::nullopt) << command;
    }
    EXPECT_TRUE(menu.Entries()[0].checked && menu.Entries()[1].checked);
}

TEST(AdapterMenu, KeepsTheFiveLikeliestOfMore) {
    std::vector<InterfaceDescription> found;
    for (int i = 1; i <= 6; ++i) {
        found.push_back(
            UsableAdapter("eth" + std::to_string(i), "198.18." + std::to_string(i) + ".1"));
    }
    AdapterMenu menu;
    menu.Fill(found);
    // The limit of five applies to a run, not to the menu.
    EXPECT_EQ(menu.Entries().size(), 6u);
    EXPECT_THAT(
        Texts(menu.ForRun(*ParseIpv4("198.18.6.50"), 5)),
        ElementsAreArray({"198.18.6.1", "198.18.1.1", "198.18.2.1", "198.18.3.1", "198.18.4.1"}));
}

// Every octet as an unsigned number; the longest address text has 15 characters.
TEST(AdapterMenu, AddressesAsDottedDecimalText) {
    AdapterMenu menu;
    menu.Fill(std::vector<InterfaceDescription>{UsableAdapter("a", "10.0.200.255"),
                                                UsableAdapter("b", "255.255.255.255", 32)});
    EXPECT_THAT(Texts(menu.ForRun(std::nullopt, 5)),
                ElementsAre("10.0.200.255", "255.255.255.255"));
    EXPECT_EQ(menu.Entries()[1].text, "255.255.255.255 (b)");
}

} // namespace
