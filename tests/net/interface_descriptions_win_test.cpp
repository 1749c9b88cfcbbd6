// How an adapter of the Windows adapter list reads for the choice of adapters: which kinds and
// states can carry the method, and the reason given for the others.
#include "net/adapter_kind_win.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One adapter as Windows lists it, with the exact text WhyLeftOut must give. The name becomes part
// of the test's name, so it has to be unique and made of letters, digits or underscores.
struct AdapterCase {
    const char* name;
    IFTYPE type;
    IF_OPER_STATUS status;
    const char* reason; // empty: the adapter can carry the method
};

// GoogleTest finds this by argument type and shows the case's name in its messages, where it would
// otherwise dump the struct's bytes.
void PrintTo(const AdapterCase& adapterCase, std::ostream* out) {
    *out << adapterCase.name;
}

// State comes before kind: a tunnel that is up reads "tunnel", but with its lower layer down it
// reads "no carrier".
const AdapterCase kAdapterCases[] = {
    {"EthernetUp", IF_TYPE_ETHERNET_CSMACD, IfOperStatusUp, ""},
    {"WiFiUp", IF_TYPE_IEEE80211, IfOperStatusUp, ""},
    {"EthernetWithoutCable", IF_TYPE_ETHERNET_CSMACD, IfOperStatusDown, "no carrier"},
    {"WiFiNotAssociated", IF_TYPE_IEEE80211, IfOperStatusDormant, "no carrier"},
    {"EthernetLowerLayerDown", IF_TYPE_ETHERNET_CSMACD, IfOperStatusLowerLayerDown, "no carrier"},
    {"EthernetTesting", IF_TYPE_ETHERNET_CSMACD, IfOperStatusTesting, "no carrier"},
    {"EthernetUnknown", IF_TYPE_ETHERNET_CSMACD, IfOperStatusUnknown, "no carrier"},
    {"EthernetNotPresent", IF_TYPE_ETHERNET_CSMACD, IfOperStatusNotPresent, "down"},
    {"Loopback", IF_TYPE_SOFTWARE_LOOPBACK, IfOperStatusUp, "loopback"},
    {"TunnelUp", IF_TYPE_TUNNEL, IfOperStatusUp, "tunnel"},
    {"TunnelNotConnected", IF_TYPE_TUNNEL, IfOperStatusLowerLayerDown, "no carrier"},
    {"PppUp", IF_TYPE_PPP, IfOperStatusUp, "point-to-point"},
    {"TokenRing", IF_TYPE_ISO88025_TOKENRING, IfOperStatusUp, "not Ethernet or Wi-Fi"},
    {"Firewire", IF_TYPE_IEEE1394, IfOperStatusUp, "not Ethernet or Wi-Fi"},
};

class AdapterKindWin : public testing::TestWithParam<AdapterCase> {};

// DescribeAdapter is given no address, so the test fills one in; an interface without an address
// is left out for that reason alone, which would hide the result for kind and state.
TEST_P(AdapterKindWin, CarriesTheMethodOrSaysWhyNot) {
    const AdapterCase& adapterCase = GetParam();
    InterfaceDescription description =
        DescribeAdapter("Ethernet 2", adapterCase.type, adapterCase.status);
    EXPECT_EQ(description.name, "Ethernet 2");
    description.hasAddress = true;
    // Host byte order, the first octet in the highest byte: 0xC0 is 192.
    description.address = 0xC0000201; // 192.0.2.1
    description.prefixLength = 24;
    EXPECT_EQ(WhyLeftOut(description), adapterCase.reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterKindWin, testing::ValuesIn(kAdapterCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
