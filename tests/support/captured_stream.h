#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A stream for a program's output whose text can be read back afterwards; a temporary file,
// so that it works on every platform.
class CapturedStream final {
public:
    CapturedStream();
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* File() const { return m_file; }
    // Everything written so far, and the same cut into lines.
    std::string Text() const;
    std::vector<std::string> Lines() const;

private:
    std::FILE* m_file;
};
