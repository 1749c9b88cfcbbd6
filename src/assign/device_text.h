#pragma once

#include "assign/device_list.h"
#include "net/adapter_choice.h"
#include "net/maker_registry.h"

#include <span>
#include <string>
#include <string_view>

// The words every front end shows for a heard device, so that the window and quillon-cli say
// the same. What came from the wire or the system is escaped, as all shown text is.

// How it was heard: "ARP probe", "DHCP discover", "sweep" ...
std::string_view HeardByText(HeardBy how);

// The maker column: the registry's name, or why there is none.
std::string MakerText(const MakerLookup& maker);

// The name of the interface with `index`, or the index itself when none of `interfaces` has it.
std::string AdapterName(std::span<const InterfaceDescription> interfaces, unsigned index);

// What a conflict mark means: two MACs claim the address, or a router answers for the hosts
// behind it, which looks the same.
inline constexpr std::string_view kConflictText =
    "address claimed by another MAC too, or answered for by proxy ARP";
