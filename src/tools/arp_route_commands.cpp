#include "tools/arp_route_commands.h"

// Placeholders until the commands land.
void RunArp(ToolRunner& /*runner*/, const std::string& /*toolDir*/, MessageBoxes& /*boxes*/,
            std::string_view /*mac*/, std::string_view /*ip*/, std::string_view /*adapter*/,
            bool /*add*/) {}

void RunRoute(ToolRunner& /*runner*/, const std::string& /*toolDir*/, MessageBoxes& /*boxes*/,
              std::string_view /*ip*/, std::string_view /*adapter*/, bool /*add*/) {}
