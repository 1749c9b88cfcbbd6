/*
 * Reads back what was written to a temporary file and leaves the stream ready for more writes.
 */
#include "support/captured_stream.h"

#include "support/text_lines.h"

// tmpfile returns null on failure; the destructor and Text check for that, and Text then gives an
// empty string.
CapturedStream::CapturedStream() : m_file(std::tmpfile()) {}

CapturedStream::~CapturedStream() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

std::string CapturedStream::Text() const {
    std::string text;
    if (m_file == nullptr) {
        return text;
    }
    std::fflush(m_file);
    std::rewind(m_file);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) {
        text.append(buffer, n);
    }
    std::fseek(m_file, 0, SEEK_END); // later writes go on at the end
    return text;
}

std::vector<std::string> CapturedStream::Lines() const {
    return SplitLines(Text());
}
