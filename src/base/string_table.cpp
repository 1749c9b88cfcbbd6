/*
 * Maps a number to its fixed text with one switch. The views point at string literals, so they
 * stay valid for the whole run and nobody frees them.
 */
#include "base/string_table.h"

std::string_view LoadStringText(int id) {
    switch (id) {
    case IDS_ABOUTBOX:
        return "&About Quillon...";
    case IDS_SOCKETS_INIT_FAILED:
        return "Windows sockets initialization failed.";
    case IDS_CANT_RUN_ROUTE:
        return "Can't run ROUTE.EXE";
    case IDS_CANT_RUN_ARP:
        return "Can't run ARP.EXE!";
    case IDS_INVALID_MAC:
        return "Invalid MAC address!";
    case IDS_CONFIRM_EXIT:
        return "Do you realy want to exit?";
    default:
        return {};
    }
}
