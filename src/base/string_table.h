#pragma once

#include <string_view>

// The program's string table: the fixed texts of the system menu and of message boxes,
// used by number. Status lines are literals where they are written.
//
// The misspelling in "Do you realy want to exit?" is kept on purpose: users know the text as
// it is. The texts are used word for word.
enum StringId : int {
    IDS_ABOUTBOX = 101,
    IDS_SOCKETS_INIT_FAILED = 103,
    IDS_CANT_RUN_ROUTE = 110,
    IDS_CANT_RUN_ARP = 111,
    IDS_INVALID_MAC = 116,
    IDS_CONFIRM_EXIT = 117,
};

// The text of string `id`; empty for a number the table does not hold. (Not LoadString:
// that name is a macro of <windows.h>.)
std::string_view LoadStringText(int id);
