#pragma once

// True when the process's token is elevated: what ARP.EXE and ROUTE.EXE, started by it, need
// to change the tables. False also when the token cannot be read.
bool ProcessIsElevated();
