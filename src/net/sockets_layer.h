#pragma once

// Start-up and clean-up of the system's sockets layer, done around every echo series. POSIX
// sockets need neither, but the pair is kept so that a failing start can be exercised.
struct SocketsLayer {
    bool (*startUp)() = nullptr; // true when the layer is ready
    void (*cleanUp)() = nullptr;
};

const SocketsLayer& PlatformSocketsLayer();

// True when the computer's host name can be read (a sockets-layer call on Windows).
bool HostNameReadable();
