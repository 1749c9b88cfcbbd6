#pragma once

#include "net/echo_error.h"

// The echo layer's error for an errno value of a failed system call.
EchoError EchoErrorFromErrno(int error);

// Sets the calling thread's last echo error from errno.
void RecordEchoErrno();
