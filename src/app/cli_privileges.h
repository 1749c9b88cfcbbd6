#pragma once

#include <string>

// The sentences of quillon-cli's usage that say what it needs of the system to change the
// tables and send echo requests, each line ending in a line break.
const char* CliPrivilegesNote();

// Why this process could change nothing, as one warning that says what to do; empty when it
// may go on. Asked before anything else is done.
std::string CliCannotRun();
