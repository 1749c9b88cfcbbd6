#pragma once

#include "net/adapter_choice.h"

#include <vector>

// Replaces `found` with the computer's network interfaces as the system describes them:
// every IPv4 address in the system's order, then once each interface that has none. False,
// with `found` empty, when the system cannot be asked.
bool ReadInterfaceDescriptions(std::vector<InterfaceDescription>& found);
