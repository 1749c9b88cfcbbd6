#include "tools/tool_runner.h"

// Placeholder until the runner lands.
int ToolRunner::Run() { return -30; }
