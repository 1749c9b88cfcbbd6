#pragma once

#include <string>
#include <string_view>

class MessageBoxes;
class ToolRunner;

// With `add`: a static ARP entry ip -> mac on the interface holding `adapter`; without: deletes
// the entry for ip (mac and adapter unused). A tool that cannot be run shows the "Can't run
// ARP.EXE!" box.
void RunArp(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
            std::string_view mac, std::string_view ip, std::string_view adapter, bool add);

// With `add`: a host route to ip through the interface holding `adapter`; without: deletes the
// route to ip (adapter unused). A tool that cannot be run shows the "Can't run ROUTE.EXE" box.
void RunRoute(ToolRunner& runner, const std::string& toolDir, MessageBoxes& boxes,
              std::string_view ip, std::string_view adapter, bool add);
