#pragma once

#include <filesystem>
#include <string>

// A directory made for one test and removed with everything in it.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Creates an empty file (or, with `executable`, a file with the given text and mode 0755).
    void AddFile(const std::filesystem::path& name, const std::string& text = {},
                 bool executable = false) const;

private:
    std::filesystem::path m_path;
};
