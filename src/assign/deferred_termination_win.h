#pragma once

#include <windows.h>

// The console control handler that DeferredTermination installs while an instance lives:
// Ctrl+C and Ctrl+Break are remembered and swallowed, and a closing console, log-off or
// shut-down waits until the last instance ends. Without an instance it leaves every event to
// the next handler.
// (Declared for the tests, which cannot raise console events under Wine.)
BOOL WINAPI HoldBackConsoleEvent(DWORD event);
