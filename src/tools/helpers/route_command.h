#pragma once

#include "net/address_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The highest metric the route tool takes.
inline constexpr std::uint32_t kMostMetric = 9999;

// A command line of the route tool, with the words of the Windows tool, checked word by word
// before anything touches the kernel.
struct RouteCommand {
    enum class Action { Add, Delete, Print };
    Action action = Action::Print;
    Ipv4 destination = 0;
    int prefixLength = 32;
    Ipv4 gateway = 0;
    std::uint32_t metric = 0;
    // A host route added through one of this computer's addresses with no metric, or deleted
    // with no mask: the two commands of an assignment.
    bool assignmentForm = false;
};

// The words after the program name. False when they are no command: `problem` then says what
// is wrong, or is empty when there were no words at all.
bool ParseRouteCommand(const std::vector<std::string_view>& words, RouteCommand& command,
                       std::string& problem);
