#pragma once

// The sentences of quillon-cli's usage that say what it needs of the system to change the
// tables and send echo requests, each line ending in a line break.
const char* CliPrivilegesNote();
