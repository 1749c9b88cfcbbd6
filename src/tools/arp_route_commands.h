#pragma once

#include <string>
#include <string_view>

class ToolRunner;

// The ARP and route commands, run through `runner` with the tools in `toolDir`. Each returns
// false when its tool could not be run; what the tool itself reports (its exit status, its
// output) is not looked at. The caller tells the user.

// With `add`: a static ARP entry ip -> mac on the interface holding `adapter`; without: deletes
// the entry for ip (mac and adapter unused).
bool RunArp(ToolRunner& runner, const std::string& toolDir, std::string_view mac,
            std::string_view ip, std::string_view adapter, bool add);

// With `add`: a host route to ip through the interface holding `adapter`; without: deletes the
// route to ip (adapter unused).
bool RunRoute(ToolRunner& runner, const std::string& toolDir, std::string_view ip,
              std::string_view adapter, bool add);
