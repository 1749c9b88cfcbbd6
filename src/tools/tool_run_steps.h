// What every platform's tool runner shares: the result codes of ToolRunner::Run, the problem
// line of a run that hit its time limit, and how much of a tool's output is kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tool_run {

// Result codes of Run, one per step that can fail. A platform whose runner has no such step
// (POSIX copies no handles and closes no thread handle) never returns its code.
constexpr int kRunOk = 0;
constexpr int kPipeFailed = -1;
constexpr int kChildOutputFailed = -2; // the child's second output: redirected, or its own copy
constexpr int kReadEndCopyFailed = -3;
constexpr int kCloseFirstReadEndFailed = -4;
constexpr int kStartFailed = -5;
constexpr int kCloseThreadFailed = -6;
constexpr int kCloseWriteEndFailed = -7;
constexpr int kCloseSecondWriteEndFailed = -8;
constexpr int kReadFailed = -9;
constexpr int kNothingAtPath = -30;
constexpr int kTimeLimitExceeded = -31;

// The bytes of a tool's output that a run keeps; the rest is read and dropped.
constexpr std::size_t kOutputLimit = 1023;

// Appends the `count` bytes at `bytes` to `output` as far as kOutputLimit allows.
void KeepOutput(std::string& output, const char* bytes, std::size_t count);

// Why a run that hit the time limit failed, as the problem line under its step says it.
std::string TimeLimitProblem(std::chrono::milliseconds limit);

} // namespace tool_run
