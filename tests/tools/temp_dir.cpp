/*
 * Creates a uniquely named directory, fills it with files on request and deletes the whole tree on
 * destruction.
 */
#include "temp_dir.h"

#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <system_error>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // With an error_code, a failed removal doesn't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::AddFile(const std::filesystem::path& name, const std::string& text,
                      bool executable) const {
    const std::filesystem::path path = m_path / name;
    // For "a/b/tool" this makes a/b, since ofstream creates no directories.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    if (executable) {
        // Replaces the mode with 0755.
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
    }
}
