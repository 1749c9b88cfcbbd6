#pragma once

#include "support/netns.h"

#include <string>

// Two namespaces joined by a veth pair: `local` holds kLocalAddress, `peer` kPeerAddress, both
// in one /24 of the documentation range. Nothing outside the two namespaces is touched.
class VethLink final {
public:
    static constexpr const char* kLocalAddress = "198.51.100.1";
    static constexpr const char* kPeerAddress = "198.51.100.2";
    // In the subnet, but nobody holds it: echoes to it go unanswered.
    static constexpr const char* kSilentAddress = "198.51.100.99";

    VethLink();

    // True when both namespaces and the link are up.
    bool Ok() const { return m_ok; }

    TestNetns local{"net-local"};
    TestNetns peer{"net-peer"};
    std::string localIf;
    std::string peerIf;

private:
    bool m_ok = false;
};
