#pragma once

#include "net/address_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A command line of the arp tool, with the words of the Windows tool, checked word by word
// before anything touches the kernel.
struct ArpCommand {
    enum class Action { Set, Delete, Show };
    Action action = Action::Show;
    Ipv4 address = 0;
    MacAddress mac{};
    std::optional<Ipv4> interfaceAddress;
};

// The words after the program name. False when they are no command: `problem` then says what
// is wrong, or is empty when there were no words at all.
bool ParseArpCommand(const std::vector<std::string_view>& words, ArpCommand& command,
                     std::string& problem);
