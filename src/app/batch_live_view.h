#pragma once

#include "assign/batch_report.h"

#include <cstddef>
#include <string>
#include <vector>

// The batch on a terminal: one line per device that is still waiting or running, rewritten in
// place, under the final lines of the devices that are done. A device's final line is written
// once all devices before it are done, so the list keeps its order and the redrawn part never
// grows beyond the screen: at most `rows` - 1 lines, the rest summed up in one line.
class BatchLiveView final {
public:
    // The text that brings the terminal up to date: cursor movements (ANSI), the newly final
    // lines with their warnings, and the live lines, cut to `columns` - 1 characters since a
    // live line that wrapped would throw the count of lines to move back over off.
    // With `stopping`, a last line says that the batch ends once the running devices are done.
    std::string Update(const std::vector<BatchDeviceState>& states, BatchClock::time_point now,
                       int columns, int rows, bool stopping = false);

private:
    std::size_t m_final = 0; // devices whose final line is written
    int m_drawn = 0;         // live lines on the screen, below the final ones
};
