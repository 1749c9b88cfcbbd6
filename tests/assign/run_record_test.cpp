#include "assign/run_journal.h"

#include <gtest/gtest.h>

namespace {

const RunRecord kRecord{"192.0.2.50", "192.0.2.1", {4242, 987654321}, "net:[4026531840]"};

// A record's text with one line changed or left out (`line` empty).
std::string RecordWith(const std::string& key, const std::string& line) {
    std::string text = "quillon run record 1\n";
    for (const char* field :
         {"pid 4242", "started 1", "network net:[1]", "target 192.0.2.50", "adapter 192.0.2.1"}) {
        const bool replaced = std::string(field).starts_with(key + " ");
        text += replaced ? (line.empty() ? "" : line + "\n") : std::string(field) + "\n";
    }
    return text;
}

TEST(RunRecordTest, ReadsBackWhatItWrites) {
    EXPECT_EQ(FormatRunRecord(kRecord), "quillon run record 1\n"
                                        "pid 4242\n"
                                        "started 987654321\n"
                                        "network net:[4026531840]\n"
                                        "target 192.0.2.50\n"
                                        "adapter 192.0.2.1\n");
    EXPECT_EQ(ParseRunRecord(FormatRunRecord(kRecord)), kRecord);
    // A platform with one network stack leaves it empty.
    RunRecord single = kRecord;
    single.network.clear();
    EXPECT_EQ(ParseRunRecord(FormatRunRecord(single)), single);
    EXPECT_TRUE(ParseRunRecord(RecordWith("pid", "pid 4242")).has_value());
}

TEST(RunRecordTest, RefusesWhatIsNotAWholeRecord) {
    const std::string whole = FormatRunRecord(kRecord);
    for (const std::string& text : {
             std::string(),
             whole.substr(0, whole.size() - 1), // cut short
             "quillon run record 2\n" + whole.substr(whole.find('\n') + 1),
             whole + "extra 1\n",
             whole + "pid 4243\n",
             RecordWith("adapter", ""),
             RecordWith("network", ""),
             RecordWith("pid", "pid 0"),
             RecordWith("pid", "pid -7"),
             RecordWith("pid", "pid 12x"),
             RecordWith("pid", "pid"),
             RecordWith("started", "started -1"),
             RecordWith("target", "target 192.0.2.50 -s"),
             RecordWith("adapter", "adapter eth0"),
         }) {
        EXPECT_FALSE(ParseRunRecord(text).has_value()) << text;
    }
}

} // namespace
