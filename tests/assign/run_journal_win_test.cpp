// The journal on Windows: its directory in the user's local application data, what it refuses
// to keep records in, and how it tells a running process from an ended one.
#include "assign/run_journal.h"

#include "base/wide_text_win.h"
#include "support/address_values.h"
#include "support/ended_process.h"
#include "support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const RunRecord kRecord{
    Ip("192.0.2.50"), Ip("192.0.2.1"), {4242, 987654321}, "", Mac("00-11-22-33-44-55"), 3};

TEST(RunJournalDirectoryWin, TheUsersLocalApplicationDataElevatedOrNot) {
    for (const bool privileged : {false, true}) {
        // The flag must make no difference to the result: an elevated run and an ordinary one of
        // the same user then share one directory, and each looks where the other wrote its
        // records.
        EXPECT_EQ(JournalDirectoryFor(privileged, "C:\\Users\\tech\\AppData\\Local"),
                  "C:\\Users\\tech\\AppData\\Local\\Quillon");
        EXPECT_EQ(JournalDirectoryFor(privileged, nullptr), "");
        EXPECT_EQ(JournalDirectoryFor(privileged, ""), "");
    }
    const std::string directory = DefaultJournalDirectory();
    EXPECT_TRUE(directory.ends_with("\\Quillon")) << directory;
    EXPECT_EQ(CurrentNetworkStack(), std::optional<std::string>(""));
}

// A user name the system's code page cannot spell still gives a journal that works.
TEST(RunJournalWin, KeepsRecordsUnderADirectoryOfAnyName) {
    TempDir dir;
    const std::string directory =
        Utf8FromWide(dir.Path().wstring() + L"\\\u0416\u00e9\u4e2d") + "\\Quillon";
    // Open makes only the last level of the path, as the `missing\\Quillon` case below shows, so
    // the parent has to exist first. It is made with the wide call because its name mixes
    // Cyrillic, accented Latin and Chinese letters; cutting the UTF-8 path at its last backslash
    // leaves off `Quillon`.
    ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(directory.substr(0, directory.rfind('\\'))).c_str(),
                                 nullptr));
    std::string error;
    const auto journal = RunJournal::Open(directory, error);
    ASSERT_TRUE(journal.has_value()) << error;
    ASSERT_TRUE(journal->Write(kRecord, error)) << error;
    EXPECT_EQ(journal->Records(), (std::vector<RunRecord>{kRecord}));
    EXPECT_TRUE(journal->Remove(kRecord.process, kRecord.target, error)) << error;
    EXPECT_TRUE(journal->Records().empty());
}

TEST(RunJournalWin, RefusesWhatIsNoDirectoryOrCannotBeMade) {
    TempDir dir;
    dir.AddFile("file");
    const char* const cases[] = {"file", "missing\\Quillon"};
    for (const char* name : cases) {
        // `error` is fresh for each case, so a message from the earlier one cannot pass for this
        // one's. The first path is an ordinary file, the second lacks its parent directory.
        std::string error;
        EXPECT_FALSE(RunJournal::Open((dir.Path() / name).string(), error).has_value()) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    std::string error;
    EXPECT_FALSE(RunJournal::Open("", error).has_value());
}

TEST(ProcessStampWin, NamesThisProcessAndRefusesIdsBeyondTheSystems) {
    EXPECT_EQ(CurrentProcess().pid, static_cast<std::int64_t>(GetCurrentProcessId()));
    // Windows process ids have 32 bits. The low 32 bits of 1 << 40 are all 0, so a plain cast
    // would ask about process 0; the id has to be refused by its range.
    EXPECT_FALSE(IsProcessRunning({std::int64_t{1} << 40, 0}));
}

} // namespace
