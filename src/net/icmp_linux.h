#pragma once

#include "net/icmp_library.h"

// Which kind of socket an echo handle of the Linux service holds.
enum class IcmpSocketKind {
    Datagram, // unprivileged ICMP socket; the kernel owns the identifier and the checksum
    Raw,      // raw ICMP socket; needs root or CAP_NET_RAW
};

IcmpSocketKind SocketKindOf(IcmpHandle handle);
