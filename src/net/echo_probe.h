#pragma once

#include "net/probe_result.h"

#include <string>

// Sends `count` ICMP echo requests to `host` (dotted-decimal text or a host name), one after
// the other, and returns the outcome of the last one. Blocks until the series is over.
ProbeResult PingHost(const std::string& host, int count);
