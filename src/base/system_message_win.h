#pragma once

#include <windows.h>

#include <string>

// The system's words for error `error` in UTF-8, without the line end and full stop it puts
// behind them; "error <number>" when it has none.
std::string SystemMessage(DWORD error);
