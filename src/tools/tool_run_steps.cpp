/*
 * Caps kept tool output and words the time-limit line.
 */
#include "tools/tool_run_steps.h"

#include <algorithm>

namespace tool_run {

void KeepOutput(std::string& output, const char* bytes, std::size_t count) {
    // Without the min, output already past the limit would wrap the unsigned subtraction.
    const std::size_t room = kOutputLimit - std::min(output.size(), kOutputLimit);
    output.append(bytes, std::min(count, room));
}

std::string TimeLimitProblem(std::chrono::milliseconds limit) {
    // Rounds up: 1500 ms reads 2 s.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
    return "did not end within " + std::to_string(seconds) + " s and was stopped";
}

} // namespace tool_run
