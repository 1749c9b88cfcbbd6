#pragma once

#include "net/address_text.h"

#include <string_view>

// For a table helper run by a user other than root, about to change the entry or route of
// `address` for the change `what` ("The ARP entry addition"): kExitDone when no other run
// holds the address (nobody, the process that started the helper, or a holder that does not
// count), otherwise the exit status after the refusal or the failure on standard error.
int CheckAddressLock(std::string_view what, Ipv4 address);
