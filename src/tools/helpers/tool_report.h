#pragma once

#include "tools/tool_exit.h"

#include <string_view>

// Exit statuses of the arp and route tools.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1; // the kernel (or the system's state) refused
inline constexpr int kExitUsage = 2;   // bad arguments; nothing was changed
// Beyond what a user other than root may do; nothing was changed.
inline constexpr int kExitNotAllowed = 2;
// A deletion that found nothing to delete.
inline constexpr int kExitNothingToDelete = kToolExitNothingToDelete;
// A deletion that left alone an entry someone else made.
inline constexpr int kExitLeftAlone = kToolExitLeftAlone;

// "<what> failed: <reason>" on standard error; returns kExitRefused.
int ReportFailure(std::string_view what, std::string_view reason);
// The same with the kernel's errno as reason, saying which rights are missing on EPERM.
int ReportFailure(std::string_view what, int error);

// "<what> failed: <reason>" on standard error; returns kExitNothingToDelete.
int ReportNothingToDelete(std::string_view what, std::string_view reason);

// `note` on standard error; returns kExitLeftAlone.
int ReportLeftAlone(std::string_view note);

// "<what> was refused: <reason>" on standard error; returns kExitNotAllowed.
int ReportNotAllowed(std::string_view what, std::string_view reason);

// `problem` (when not empty) and `usage` on standard error; returns kExitUsage.
int ReportUsage(std::string_view problem, std::string_view usage);
