#pragma once

#include "support/address_values.h"
#include "ui/device_finder.h"

#include <optional>
#include <string>
#include <string_view>

// Devices as a search finds them, for the device window's tests with and without a toolkit.

// A device heard just now on interface 2.
inline HeardDevice HeardNow(std::string_view mac, std::optional<Ipv4> address, HeardBy how,
                            std::string hostName = {}) {
    HeardDevice device;
    device.mac = Mac(mac);
    device.address = address;
    device.adapterIndex = 2;
    device.how = how;
    device.hostName = std::move(hostName);
    device.firstHeard = device.lastHeard = DeviceClock::now();
    return device;
}

// A search of eth0 (interface 2) at 192.0.2.1/24, whose neighbour table holds 192.0.2.2 (the
// gateway), with no device found yet.
inline DeviceSearchResult SearchOfEth0() {
    DeviceSearchResult result;
    InterfaceDescription eth;
    eth.name = "eth0";
    eth.index = 2;
    eth.hasAddress = true;
    eth.address = Ip("192.0.2.1");
    eth.prefixLength = 24;
    result.interfaces = {eth};
    result.subnets = {{2, Ip("192.0.2.1"), 24}};
    result.taken = {Ip("192.0.2.1"), Ip("192.0.2.2")};
    return result;
}
