/*
 * Checks three questions about the computer's interfaces: why one is left out, in which order the
 * usable ones are tried for a wanted address, and how the left-out ones are told in one line. Each
 * question has its own table of cases, run row by row through a parameterised test. Rows start
 * from a usable Ethernet adapter and change only what the case is about, so the expected result
 * follows from that difference. The order cases pass through the filter first and the ordering
 * second.
 */
#include "net/adapter_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;

// An Ethernet interface that is up with carrier, holding `cidr` ("192.0.2.1/24"); an empty
// `cidr` describes it without an IPv4 address.
InterfaceDescription Adapter(const std::string& name, const std::string& cidr) {
    InterfaceDescription adapter;
    adapter.name = name;
    adapter.kind = LinkKind::Ethernet;
    // All three flags are set so that the starting adapter has no reason to be left out; a row
    // then clears the one it tests.
    adapter.up = adapter.running = adapter.lowerLayerUp = true;
    if (!cidr.empty()) {
        const std::size_t slash = cidr.find('/');
        adapter.hasAddress = true;
        adapter.address = ParseIpv4(cidr.substr(0, slash)).value_or(0);
        adapter.prefixLength = std::stoi(cidr.substr(slash + 1));
    }
    return adapter;
}

// Takes the description by value and returns the changed copy, so calls can be nested, as
// ConnectedTunnel does around IdleTunnel.
InterfaceDescription With(InterfaceDescription adapter,
                          const std::function<void(InterfaceDescription&)>& change) {
    change(adapter);
    return adapter;
}

// A VPN's tun device while its client is not connected, as the kernel describes it.
InterfaceDescription IdleTunnel(const std::string& name, const std::string& cidr) {
    // Several reasons fit this device at once: no carrier, tunnel, point-to-point and NOARP. The
    // cases use that to pin which one is named.
    return With(Adapter(name, cidr), [](auto& a) {
        a.kind = LinkKind::Tunnel;
        a.running = a.lowerLayerUp = false;
        a.pointToPoint = a.noArp = true;
    });
}

// Turns adapters into "name address" texts in their given order, so that a failed comparison can
// be read and two addresses on one interface stay distinct.
std::vector<std::string> Names(const std::vector<InterfaceDescription>& adapters) {
    std::vector<std::string> names;
    for (const InterfaceDescription& adapter : adapters) {
        names.push_back(adapter.name + " " + FormatIpv4(adapter.address));
    }
    return names;
}

// An empty reason means that the adapter is usable. The name becomes part of the test's name, so
// it must be unique in its table and made of letters and digits.
struct ReasonCase {
    const char* name;
    InterfaceDescription description;
    const char* reason;
};

// Where several reasons fit, the row fixes their order: "down" comes before a missing address, a
// missing carrier before "tunnel", and "tunnel" before the point-to-point and NOARP flags that a
// connected tunnel still has.
const ReasonCase kReasonCases[] = {
    {"UpEthernetWithAddress", Adapter("eth0", "192.0.2.1/24"), ""},
    {"Loopback", With(Adapter("lo", "127.0.0.1/8"), [](auto& a) { a.kind = LinkKind::Loopback; }),
     "loopback"},
    {"SwitchedOff", With(Adapter("eth0", "192.0.2.1/24"), [](auto& a) { a.up = false; }), "down"},
    {"NotRunning", With(Adapter("eth0", "192.0.2.1/24"), [](auto& a) { a.running = false; }),
     "no carrier"},
    {"LowerLayerDown",
     With(Adapter("eth0", "192.0.2.1/24"), [](auto& a) { a.lowerLayerUp = false; }), "no carrier"},
    {"TunnelWithoutCarrier", IdleTunnel("tun0", "198.18.0.1/24"), "no carrier"},
    {"ConnectedTunnel",
     With(IdleTunnel("tun0", "198.18.0.1/24"), [](auto& a) { a.running = a.lowerLayerUp = true; }),
     "tunnel"},
    {"EthernetLikeTunnel",
     With(Adapter("tap0", "198.18.0.1/24"), [](auto& a) { a.kind = LinkKind::Tunnel; }), "tunnel"},
    {"PointToPoint",
     With(Adapter("ppp0", "198.18.0.1/32"),
          [](auto& a) {
              // The kind alone would give "not Ethernet or Wi-Fi"; the expected text shows that
              // the point-to-point flag is looked at first.
              a.kind = LinkKind::Other;
              a.pointToPoint = true;
          }),
     "point-to-point"},
    {"NoArp", With(Adapter("eth1", "198.18.1.1/24"), [](auto& a) { a.noArp = true; }), "NOARP"},
    {"NotEthernet",
     With(Adapter("ib0", "198.18.2.1/24"), [](auto& a) { a.kind = LinkKind::Other; }),
     "not Ethernet or Wi-Fi"},
    {"NoAddress", Adapter("eth0", ""), "no IPv4 address"},
    {"SwitchedOffWithoutAddress", With(Adapter("eth0", ""), [](auto& a) { a.up = false; }), "down"},
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the struct's raw bytes.
void PrintTo(const ReasonCase& c, std::ostream* out) {
    *out << c.name;
}

class AdapterReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(AdapterReason, NamesTheFirstReasonAndKeepsOnlyUsableOnes) {
    const ReasonCase& c = GetParam();
    EXPECT_EQ(WhyLeftOut(c.description), c.reason);
    const std::vector<InterfaceDescription> found{c.description};
    // Ties the two functions together: the filter keeps an adapter exactly when its reason is
    // empty.
    EXPECT_EQ(UsableAdapters(found).size(), std::string(c.reason).empty() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterReason, testing::ValuesIn(kReasonCases),
                         [](const auto& param) { return std::string(param.param.name); });

// `found` is in the system's order, and `expected` is written as Names() gives it.
struct OrderCase {
    const char* name;
    std::vector<InterfaceDescription> found;
    const char* wanted;
    std::vector<std::string> expected;
};

const OrderCase kOrderCases[] = {
    {"NoSubnetHoldsItKeepsTheSystemOrder",
     {Adapter("eth0", "198.51.100.1/24"), Adapter("eth1", "192.0.2.1/24")},
     "203.0.113.50",
     {"eth0 198.51.100.1", "eth1 192.0.2.1"}},
    {"TheSubnetHoldingItFirst",
     {Adapter("nowhere0", "198.51.100.1/24"), Adapter("lan0", "192.0.2.1/24")},
     "192.0.2.50",
     {"lan0 192.0.2.1", "nowhere0 198.51.100.1"}},
    {"LongestPrefixFirstThenTheRestInOrder",
     {Adapter("a", "10.0.0.1/8"), Adapter("b", "172.16.0.1/24"), Adapter("c", "10.1.0.1/16"),
      Adapter("d", "10.1.2.1/24"), Adapter("e", "192.168.0.1/24")},
     "10.1.2.3",
     {"d 10.1.2.1", "c 10.1.0.1", "a 10.0.0.1", "b 172.16.0.1", "e 192.168.0.1"}},
    {"EqualPrefixesKeepTheSystemOrder",
     {Adapter("x", "198.51.100.1/24"), Adapter("a", "192.0.2.1/24"), Adapter("b", "192.0.2.2/24")},
     "192.0.2.50",
     {"a 192.0.2.1", "b 192.0.2.2", "x 198.51.100.1"}},
    {"ASlashZeroHoldsEveryAddress",
     {Adapter("a", "198.51.100.1/24"), Adapter("any", "192.0.2.1/0")},
     "203.0.113.50",
     {"any 192.0.2.1", "a 198.51.100.1"}},
    {"ASlashThirtyTwoHoldsOnlyItsOwnAddress",
     {Adapter("a", "198.51.100.1/24"), Adapter("host", "192.0.2.50/32")},
     "192.0.2.51",
     {"a 198.51.100.1", "host 192.0.2.50"}},
    {"LeftOutOnesNeverTried",
     {IdleTunnel("tun0", "192.0.2.2/24"),
      With(Adapter("veth9", "192.0.2.3/24"), [](auto& a) { a.noArp = true; }),
      With(Adapter("docker0", "172.17.0.1/16"), [](auto& a) { a.lowerLayerUp = false; }),
      Adapter("wlan0", "192.168.1.23/24"), Adapter("eth0", "192.0.2.1/24")},
     "192.0.2.50",
     {"eth0 192.0.2.1", "wlan0 192.168.1.23"}},
    {"TheSixthHoldingItIsTriedFirstOfFive",
     {Adapter("a", "198.18.1.1/24"), Adapter("b", "198.18.2.1/24"), Adapter("c", "198.18.3.1/24"),
      Adapter("d", "198.18.4.1/24"), Adapter("e", "198.18.5.1/24"), Adapter("f", "192.0.2.1/24")},
     "192.0.2.50",
     {"f 192.0.2.1", "a 198.18.1.1", "b 198.18.2.1", "c 198.18.3.1", "d 198.18.4.1"}},
    {"NothingFound", {}, "192.0.2.50", {}},
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class AdapterOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(AdapterOrder, UsableOnesLikeliestFirstAtMostFive) {
    const OrderCase& c = GetParam();
    const std::vector<InterfaceDescription> usable = UsableAdapters(c.found);
    // `wanted` must be a valid address, since the parsed value is used without a check. The
    // matcher compares order and length, so an empty `expected` demands an empty result.
    EXPECT_THAT(Names(LikeliestFirst(usable, *ParseIpv4(c.wanted), 5)),
                ElementsAreArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterOrder, testing::ValuesIn(kOrderCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct LineCase {
    const char* name;
    std::vector<InterfaceDescription> found;
    const char* line;
};

// Loopback is passed over, so finding it alone reads as "none". The two tun0 entries differ only
// in address and give one mention. In the last row the control bytes come out as visible \x1b and
// \x07, and the 85-character name is shortened to end in "...".
const LineCase kLineCases[] = {
    {"NothingFound", {}, "Adapters found: none"},
    {"OnlyLoopback",
     {With(Adapter("lo", "127.0.0.1/8"), [](auto& a) { a.kind = LinkKind::Loopback; })},
     "Adapters found: none"},
    {"EachInterfaceOnceWithItsReason",
     {With(Adapter("lo", "127.0.0.1/8"), [](auto& a) { a.kind = LinkKind::Loopback; }),
      IdleTunnel("tun0", "198.18.0.1/24"), IdleTunnel("tun0", "198.18.9.1/24"),
      With(Adapter("quiet0", "198.18.1.1/24"), [](auto& a) { a.noArp = true; }),
      Adapter("lan0", "")},
     "Adapters found: tun0: no carrier; quiet0: NOARP; lan0: no IPv4 address"},
    {"UsableInterfacesNotNamed",
     {IdleTunnel("tun0", "198.18.0.1/24"), Adapter("eth0", "192.0.2.1/24")},
     "Adapters found: tun0: no carrier"},
    // A name is outside text (on Windows anyone may rename an adapter): escaped and cut.
    {"NamesEscapedAndCut",
     {IdleTunnel("\x1b]0;pwned\x07", "198.18.0.1/24"),
      Adapter("LAN-Verbindung " + std::string(70, 'x'), "")},
     "Adapters found: \\x1b]0;pwned\\x07: no carrier; LAN-Verbindung "
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...: no IPv4 address"},
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class AdapterLeftOutLine : public testing::TestWithParam<LineCase> {};

TEST_P(AdapterLeftOutLine, NamesWhatWasFoundAndWhy) {
    // The line is built from everything found, not from the filtered list, because the filter
    // would already have dropped the adapters it has to explain.
    EXPECT_EQ(LeftOutLine(GetParam().found), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterLeftOutLine, testing::ValuesIn(kLineCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
