#include "tools/tool_locator.h"

// Placeholder until the locator lands.
ToolDirectories DefaultToolDirectories() { return {}; }

bool LocateTools(const ToolDirectories& dirs, StatusSink& /*status*/, std::string& toolDir) {
    toolDir = dirs.systemDir;
    return false;
}
