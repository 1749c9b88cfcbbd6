/*
 * Cuts text at newlines; a final newline adds no empty line, so "a\n\nb\n" gives "a", "" and "b".
 */
#include "support/text_lines.h"

#include <sstream>

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}
