#include "assign/run_journal.h"

#include "support/address_values.h"
#include "support/ended_process.h"
#include "support/temp_dir.h"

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

const RunRecord kRecord{Ip("192.0.2.50"), Ip("192.0.2.1"),          {4242, 987654321},
                        "b/4099",         Mac("00-11-22-33-44-55"), 3};

TEST(RunJournalDirectoryTest, RunForRootTheUsersRuntimeDirectoryOtherwise) {
    EXPECT_EQ(JournalDirectoryFor(true, "/run/user/1000"), "/run/quillon");
    EXPECT_EQ(JournalDirectoryFor(true, nullptr), "/run/quillon");
    EXPECT_EQ(JournalDirectoryFor(false, "/run/user/1000"), "/run/user/1000/quillon");
    EXPECT_EQ(JournalDirectoryFor(false, nullptr), "");
    EXPECT_EQ(JournalDirectoryFor(false, ""), "");
    EXPECT_EQ(JournalDirectoryFor(false, "relative/dir"), "");
}

// Without a runtime directory (a cron job, a shell from su), a directory of the user's own under
// their home, made for them alone where it is missing.
TEST(RunJournalDirectoryTest, FallsBackToAPrivateDirectoryUnderTheHome) {
    TempDir home;
    const std::string directory = FallbackJournalDirectoryUnder(home.Path().string());
    EXPECT_EQ(directory, (home.Path() / ".local/state/quillon").string());
    EXPECT_EQ(ModeOf(home.Path() / ".local"), 0700u);
    EXPECT_EQ(ModeOf(home.Path() / ".local/state"), 0700u);
    std::string error;
    ASSERT_TRUE(RunJournal::Open(directory, error).has_value()) << error;
    EXPECT_EQ(ModeOf(directory), 0700u);
    // A home that is not there gives none.
    EXPECT_EQ(FallbackJournalDirectoryUnder((home.Path() / "missing").string()), "");
}

// A network namespace is named by the boot and the namespace's cookie, which the kernel never
// gives again while it runs; not by its inode number, which it hands out again.
TEST(NetworkStackTest, NamesTheNamespaceByBootAndCookie) {
    const std::optional<std::string> network = CurrentNetworkStack();
    ASSERT_TRUE(network.has_value()) << "this kernel has no SO_NETNS_COOKIE";
    const std::string boot = CurrentBoot();
    EXPECT_EQ(boot.size(), 36u);
    EXPECT_EQ(BootOf(*network), boot);
    const std::string cookie = network->substr(boot.size() + 1);
    EXPECT_FALSE(cookie.empty());
    EXPECT_EQ(cookie.find_first_not_of("0123456789"), std::string::npos) << *network;
    EXPECT_EQ(CurrentNetworkStack(), network);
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

// A directory that takes no record is found when the journal is opened, not when a run is
// killed.
TEST(RunJournalTest, RefusesADirectoryThatTakesNoRecord) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes to a read-only directory; the lab tests a read-only mount";
    }
    TempDir dir;
    fs::create_directory(dir.Path() / "quillon");
    chmod((dir.Path() / "quillon").c_str(), 0500);
    std::string error;
    EXPECT_FALSE(RunJournal::Open((dir.Path() / "quillon").string(), error).has_value());
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    chmod((dir.Path() / "quillon").c_str(), 0700);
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
