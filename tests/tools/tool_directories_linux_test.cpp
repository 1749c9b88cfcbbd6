#include "tools/tool_locator.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ToolLocatorDefaultsTest, LookBesideTheExecutableThenUnderTheInstallPrefix) {
    // The tests run from <build>/tests, so "../libexec/quillon" is the build's tool directory.
    const ToolDirectories dirs = DefaultToolDirectories();
    EXPECT_EQ(dirs.windowsDir,
              std::filesystem::path(QUILLON_TEST_TOOL_OUTPUT_DIR).lexically_normal().string());
    EXPECT_EQ(dirs.systemDir, QUILLON_TEST_SYSTEM_TOOL_DIR);
}

} // namespace
