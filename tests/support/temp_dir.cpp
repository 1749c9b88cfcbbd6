/*
 * Creates a randomly named directory under the system's temporary directory, fills it with files
 * on request and removes the whole tree at the end.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

TempDir::TempDir() {
    // A name nobody else holds: creating the directory fails when one does, so try another.
    std::random_device seed;
    std::mt19937_64 names(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("quillon-test-" + std::to_string(names()));
        std::error_code error;
        // When a directory of that name exists, this returns false without setting an error, and
        // only then is another name tried; a real error, such as a missing permission, throws at
        // once.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
        if (error) {
            throw std::system_error(error, "create_directory");
        }
    }
    throw std::runtime_error("no free name for a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::AddFile(const std::filesystem::path& name, const std::string& text,
                      bool executable) const {
    const std::filesystem::path path = m_path / name;
    // Lets `name` hold directories, as in "tools/arp".
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anyone runs it.
    std::ofstream(path) << text;
    if (executable) {
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
    }
}
