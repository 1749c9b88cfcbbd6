#pragma once

#include "net/adapter_choice.h"

#include <string>
#include <vector>

// "name address/prefix reason" for each description, the address "-" when there is none and
// the reason empty when the interface can carry the method.
inline std::vector<std::string> InterfaceSummaries(const std::vector<InterfaceDescription>& found) {
    std::vector<std::string> lines;
    for (const InterfaceDescription& entry : found) {
        const std::string address =
            entry.hasAddress ? FormatIpv4(entry.address) + "/" + std::to_string(entry.prefixLength)
                             : "-";
        lines.push_back(entry.name + " " + address + " " + std::string(WhyLeftOut(entry)));
    }
    return lines;
}
