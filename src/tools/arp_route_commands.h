#pragma once

#include "net/address_text.h"

#include <string>
#include <string_view>
#include <utility>

class ToolRunner;

// What became of one ARP or route command.
struct ToolRun {
    // A notice is rare; most runs are told by whether they started and what went wrong.
    ToolRun(bool ran = false, std::string failure = {}, std::string leftAlone = {})
        : started(ran), problem(std::move(failure)), notice(std::move(leftAlone)) {}

    bool started = false; // the tool was run and its output read to the end
    // What went wrong, in the tool's own words: the first line of its output when it reported
    // a failure (an exit status other than 0 and other than "nothing to delete"), or why it
    // could not be run. Empty when nothing went wrong.
    std::string problem;
    // What the tool left alone and said so (the first line of its output), when it did.
    std::string notice;
    // For quillon-cli -v: the command line as run, and the first line the tool wrote.
    std::string commandLine;
    std::string said;
};

// The ARP and route commands, run through `runner` with the tools in `toolDir`; their command
// lines are written here, in the tools' own syntax. The caller tells the user when a tool could
// not be run or reported a problem.

// With `add`: a static ARP entry ip -> mac on the interface holding the adapter address
// `adapter`; without: deletes the entry for ip (mac and adapter unused).
ToolRun RunArp(ToolRunner& runner, const std::string& toolDir, const MacAddress& mac, Ipv4 ip,
               Ipv4 adapter, bool add);

// With `add`: a host route to ip through the interface holding `adapter`; without: deletes the
// route to ip (adapter unused).
ToolRun RunRoute(ToolRunner& runner, const std::string& toolDir, Ipv4 ip, Ipv4 adapter, bool add);
