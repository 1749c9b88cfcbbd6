/*
 * Builds the web addresses from the configured host names, or from a device's IPv4 address.
 */
#include "ui/web_pages.h"

std::string HelpPageAddress() {
    return QUILLON_HELP_HOST "/company/online_help.html";
}

std::string RegisterPageAddress() {
    return "http://" QUILLON_REGISTER_HOST "/company/register.html";
}

std::string DevicePageAddress(Ipv4 address) {
    return "http://" + FormatIpv4(address) + "/";
}
