#pragma once

#include "net/address_text.h"

#include <string>

// Addresses of the maker's two web pages. The host names are build settings.
// The help page's address carries no scheme: the browser hand-off completes it.
std::string HelpPageAddress();
std::string RegisterPageAddress();

// The web page a device at `address` may serve, as the windows offer to open it:
// "http://192.0.2.50/".
std::string DevicePageAddress(Ipv4 address);
