/*
 * Supplies a start-up that succeeds at once and a clean-up that does nothing, so callers take the
 * same steps on each system.
 */
#include "net/sockets_layer.h"

#include <unistd.h>

namespace {

bool StartUpNothing() {
    return true;
}

void CleanUpNothing() {}

constexpr SocketsLayer kPosixSocketsLayer{&StartUpNothing, &CleanUpNothing};

} // namespace

const SocketsLayer& PlatformSocketsLayer() {
    return kPosixSocketsLayer;
}

bool HostNameReadable() {
    char name[128];
    return gethostname(name, sizeof name) == 0;
}
