#pragma once

#include <windows.h>

// The console control handler that DeferredTermination installs while an instance lives:
// Ctrl+C and Ctrl+Break are remembered and swallowed, and a closing console, log-off or
// shut-down waits until the last instance ends. Without an instance it leaves every event to
// the next handler.
// (Declared for the tests, which cannot raise console events under Wine.)
BOOL WINAPI HoldBackConsoleEvent(DWORD event);

// What ends the process once the last instance ends after Ctrl+C or Ctrl+Break came in:
// ExitProcess with 130, the status of an interrupted run on every system. The tests, which must
// live on, count instead. Returns the one it replaces.
using InterruptEnd = void (*)();
InterruptEnd SetInterruptEnd(InterruptEnd end);
