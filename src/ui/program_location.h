#pragma once

#include <string>

// Directory of the running executable, without a trailing slash; empty when the system
// cannot tell.
std::string ExecutableDirectory();

// The application title that captions every message box: the executable's file name without
// its extension.
std::string ApplicationTitle();

// The help page shipped with the program, named after the executable: share/quillon beside
// the executable's bin/ (<dir of the executable>/../share/quillon), else the configured install
// prefix's.
std::string HelpPagePath();
