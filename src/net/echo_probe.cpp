#include "net/echo_probe.h"

// Placeholder until the echo probe lands: nothing is sent.
ProbeResult PingHost(const std::string& /*host*/, int /*count*/) { return ProbeResult::NoAnswer; }
