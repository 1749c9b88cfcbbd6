#pragma once

#include "net/adapter_choice.h"

// In this order: the adapter list's types need the sockets' ones.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <string>

// What an adapter of the system's adapter list says of itself, as the choice of adapters reads
// it: Ethernet and Wi-Fi can carry the method when operational; loopback, tunnels, PPP and
// every other kind cannot. Address and prefix are left for the caller.
InterfaceDescription DescribeAdapter(std::string name, IFTYPE type, IF_OPER_STATUS status);
