#pragma once

#include <string_view>

// The program's string table: the fixed texts of the system menu and of message boxes,
// used by number. Status lines are literals where they are written.
enum StringId : int {
    IDS_ABOUTBOX = 101,
    IDS_SOCKETS_INIT_FAILED = 103,
    IDS_CANT_RUN_ROUTE = 110,
    IDS_CANT_RUN_ARP = 111,
    IDS_INVALID_MAC = 116,
    IDS_CONFIRM_EXIT = 117,
};

// The text of string `id`; empty for a number the table does not hold.
std::string_view LoadString(int id);
