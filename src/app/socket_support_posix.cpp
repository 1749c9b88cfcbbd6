#include "app/socket_support.h"

// POSIX sockets need no start-up: they are part of the system.
bool StartSocketSupport() {
    return true;
}
