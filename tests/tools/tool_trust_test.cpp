// Which tool files root refuses to run: those that users other than root could change.
#include "recording_status.h"
#include "support/temp_dir.h"
#include "tools/tool_locator.h"
#include "tools/tool_trust.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::Field;

namespace fs = std::filesystem;

// A tree under a fresh directory owned by root; /tmp above it is sticky, which is fine.
class ToolTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running too, so no chown is tried without root.
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to make files that belong to root and to other users";
        }
        // An empty string means that no obstacle was found. Checked before the tools exist, so
        // that a fault of the machine's temporary directory is not taken for one of the tools.
        ASSERT_EQ(ChangeableByOthers(m_root.Path().string()), "")
            << "the temporary directory itself must be safe for these tests";
        for (const char* tool : {"ping", "arp", "route"}) {
            m_root.AddFile(fs::path("tools") / tool, "#!/bin/sh\n", true);
        }
    }

    std::string Tools() const { return (m_root.Path() / "tools").string(); }
    std::string Arp() const { return Tools() + "/arp"; }

    TempDir m_root;
};

TEST_F(ToolTrustTest, OnlyRootCanChangeTheToolsAsInstalled) {
    // The mode is set outright, so the answer does not hang on the mode the directory was created
    // with.
    ASSERT_EQ(chmod(Tools().c_str(), 0755), 0);
    EXPECT_EQ(ChangeableByOthers(Arp()), "");
    EXPECT_EQ(ChangeableByOthers(Tools() + "/../tools/./arp"), "");
}

TEST_F(ToolTrustTest, NamesWhatOthersCanChange) {
    const fs::path elsewhere = m_root.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    // Makes link/arp and tools/arp the same file. The last case asks for the first path and
    // expects the reason to name the directory behind the link.
    fs::create_directory_symlink(Tools(), m_root.Path() / "link");
    struct Case {
        const char* name;
        // Runs only in the loop below, after the reset. An ASSERT inside it leaves just the
        // lambda, so the check that follows still runs.
        std::function<void()> arrange;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"FileOfAnotherUser", [&] { ASSERT_EQ(chown(Arp().c_str(), 64021, 0), 0); }, Arp(),
         Arp() + " belongs to user 64021"},
        {"FileWritableByItsGroup", [&] { ASSERT_EQ(chmod(Arp().c_str(), 0775), 0); }, Arp(),
         Arp() + " is writable by group 0"},
        {"DirectoryWritableByEveryone", [&] { ASSERT_EQ(chmod(Tools().c_str(), 0777), 0); }, Arp(),
         Tools() + " is writable by every user"},
        {"DirectoryOfAnotherUser", [&] { ASSERT_EQ(chown(Tools().c_str(), 64021, 64021), 0); },
         Arp(), Tools() + " belongs to user 64021"},
        // The link itself is safe; the directory it leads to is not.
        {"LinkIntoADirectoryOfAnotherUser",
         [&] { ASSERT_EQ(chown(Tools().c_str(), 64021, 64021), 0); },
         (m_root.Path() / "link" / "arp").string(), Tools() + " belongs to user 64021"},
    };
    for (const Case& c : cases) {
        // Undoes the case before: without this, arp would still belong to user 64021 when the case
        // about its group begins.
        ASSERT_EQ(chown(Tools().c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(Tools().c_str(), 0755), 0);
        ASSERT_EQ(chown(Arp().c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(Arp().c_str(), 0755), 0);
        c.arrange();
        EXPECT_EQ(ChangeableByOthers(c.path), c.reason) << c.name;
    }
}

TEST_F(ToolTrustTest, TheLocatorCountsARefusedToolAsMissingAndSaysWhy) {
    // Mode 0777 lets group 0 and everyone else write, and the reason expected names every user;
    // with 0775 above, it names the group.
    ASSERT_EQ(chmod(Arp().c_str(), 0777), 0);
    // The same directory stands in both places, so whichever is chosen holds the refused arp.
    ToolDirectories dirs{Tools(), Tools(), ChangeableByOthers};
    RecordingStatus status;
    std::string toolDir;
    EXPECT_FALSE(LocateTools(dirs, status, toolDir));
    // The list must match whole and in order: the reason follows the line it explains, and ping
    // and route, left as they were, add no lines.
    EXPECT_THAT(status.m_lines,
                ElementsAre(Field(&RecordingStatus::Line::text, "Arp.exe not found!"),
                            Field(&RecordingStatus::Line::text,
                                  "    - root does not run tools that others can change: " + Arp() +
                                      " is writable by every user")));
}

} // namespace
