#pragma once

#include <string>
#include <vector>

// The lines of `text`, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);
