// quillon-cli --batch with lists a computer could choke on: device files, directories, and
// files or pipes past the limits.
#include "app/cli_run.h"
#include "fake_system_services.h"
#include "support/captured_stream.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A list is read only from a regular file, a pipe or standard input, and only up to 16 MiB and
// 100000 lines: past either limit reading stops and the list is refused as a bad argument.
TEST(BatchListLimits, AListBeyondTheLimitsIsRefusedBeforeItIsReadWhole) {
    const TempDir lists;
    const fs::path& dir = lists.Path();
    std::string lines;
    for (int i = 0; i < 100000; ++i) {
        lines += "#\n";
    }
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string atLineLimit = write("at-line-limit.csv", lines);
    const std::string pastLineLimit = write("past-line-limit.csv", lines + "#");
    const std::string pastByteLimit =
        write("past-byte-limit.csv", std::string(std::size_t{16} << 20, '#') + "\n");
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << lines << "#\n"; });
    struct Case {
        std::string file;
        std::string problem;
    };
    const Case cases[] = {
        {"/dev/zero", "cannot read /dev/zero: not a regular file or a pipe"},
        {dir.string(), "cannot read " + dir.string() + ": not a regular file or a pipe"},
        {pastByteLimit, "cannot read " + pastByteLimit + ": larger than 16 MiB"},
        {pastLineLimit, "cannot read " + pastLineLimit + ": more than 100000 lines"},
        {fifo, "cannot read " + fifo + ": more than 100000 lines"},
        {atLineLimit, atLineLimit + ": the list names no device (one 'mac,ip' a line)"},
    };
    FakeSystemServices services;
    for (const Case& c : cases) {
        CapturedStream out;
        CapturedStream err;
        const std::vector<std::string> args{"--batch", c.file};
        EXPECT_EQ(RunCli(args, services, out.File(), err.File()), kCliBadArguments) << c.file;
        EXPECT_EQ(err.Lines(), std::vector<std::string>{"quillon-cli: " + c.problem}) << c.file;
    }
    writer.join();
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "locate"), 0);
}

} // namespace
