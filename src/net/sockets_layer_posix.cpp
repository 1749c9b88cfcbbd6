#include "net/sockets_layer.h"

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
