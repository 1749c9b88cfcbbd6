#pragma once

#include <string>

// Whether this process may send ICMP echo requests at all. Empty when it may; otherwise one
// line saying why not and how to mend it, for the status list at start-up.
std::string EchoesNotAllowed();
