#pragma once

// Starts the system's socket support once for the whole run; false when it cannot be started.
bool StartSocketSupport();
