#include "assign/run_journal.h"

#include "support/ended_process.h"
#include "tools/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

const RunRecord kRecord{"192.0.2.50", "192.0.2.1", {4242, 987654321}, "net:[4026531840]"};

TEST(RunJournalDirectoryTest, RunForRootTheUsersRuntimeDirectoryOtherwise) {
    EXPECT_EQ(JournalDirectoryFor(true, "/run/user/1000"), "/run/quillon");
    EXPECT_EQ(JournalDirectoryFor(true, nullptr), "/run/quillon");
    EXPECT_EQ(JournalDirectoryFor(false, "/run/user/1000"), "/run/user/1000/quillon");
    EXPECT_EQ(JournalDirectoryFor(false, nullptr), "");
    EXPECT_EQ(JournalDirectoryFor(false, ""), "");
    EXPECT_EQ(JournalDirectoryFor(false, "relative/dir"), "");
}

TEST(RunJournalTest, CreatesItsDirectoryForThisUserAlone) {
    TempDir dir;
    std::string error;
    const auto journal = RunJournal::Open((dir.Path() / "quillon").string(), error);
    ASSERT_TRUE(journal.has_value()) << error;
    EXPECT_EQ(ModeOf(dir.Path() / "quillon"), 0700u);
    // Opened again as it is.
    EXPECT_TRUE(RunJournal::Open((dir.Path() / "quillon").string(), error).has_value()) << error;
}

TEST(RunJournalTest, RefusesADirectoryOthersMayWriteOrThatIsNone) {
    TempDir dir;
    fs::create_directory(dir.Path() / "open");
    chmod((dir.Path() / "open").c_str(), 0777);
    fs::create_directory(dir.Path() / "group");
    chmod((dir.Path() / "group").c_str(), 0770);
    dir.AddFile("file");
    fs::create_directory(dir.Path() / "real");
    fs::create_directory_symlink(dir.Path() / "real", dir.Path() / "link");
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"open", "may be written by other users"},
        {"group", "may be written by other users"},
        {"file", "is not a directory"},
        {"link", "is not a directory"},
        {"missing/quillon", "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(RunJournal::Open((dir.Path() / c.name).string(), error).has_value()) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(RunJournal::Open("", error).has_value());
}

TEST(RunJournalTest, RefusesADirectoryOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a directory to another user";
    }
    TempDir dir;
    fs::create_directory(dir.Path() / "theirs");
    ASSERT_EQ(chown((dir.Path() / "theirs").c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(RunJournal::Open((dir.Path() / "theirs").string(), error).has_value());
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
}

// Records are written for this user alone, and no temporary file is left.
TEST(RunJournalTest, WritesRecordsForThisUserAlone) {
    TempDir dir;
    std::string error;
    const auto journal = RunJournal::Open((dir.Path() / "quillon").string(), error);
    ASSERT_TRUE(journal.has_value()) << error;
    ASSERT_TRUE(journal->Write(kRecord, error)) << error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path() / "quillon")) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"run-4242-192.0.2.50.record"}));
}

TEST(ProcessStampTest, NamesThisProcessAndTakesAZombieForEnded) {
    EXPECT_EQ(CurrentProcess().pid, getpid());

    // Killed but not yet collected by its parent: it runs no more.
    const pid_t zombie = fork();
    if (zombie == 0) {
        _exit(0);
    }
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT);
    EXPECT_FALSE(IsProcessRunning({zombie, 0}));
    waitpid(zombie, nullptr, 0);
}

} // namespace
