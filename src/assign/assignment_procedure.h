#pragma once

class AssignmentHost;

// What the Set button does: validates the hardware address, makes sure nothing answers at the
// wanted address, then tries each local address in turn until the device answers. Runs to its
// end synchronously; every step is reported through `host`.
void RunAssignment(AssignmentHost& host);

// Number of echoes in each probe series.
inline constexpr int kProbeEchoCount = 3;
