#include "net/echo_permission.h"

// The ICMP service of Windows sends echo requests for every user: nothing stands in the way.
std::string EchoesNotAllowed() {
    return {};
}
