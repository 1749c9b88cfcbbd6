/*
 * Checks the text form of a run record in both directions: the exact lines written, and which
 * texts are read back. FormatRunRecord and ParseRunRecord must be inverses for a full record and
 * for one without a network. The refusals start either from a formatted record that is cut or
 * extended, or from RecordWith, which spoils one line of a valid text. A change to the format has
 * to be made in the expected text, in RecordWith and in the refused headers together.
 */
#include "assign/run_journal.h"

#include "support/address_values.h"

#include <gtest/gtest.h>

namespace {

const RunRecord kRecord{Ip("192.0.2.50"),         Ip("192.0.2.1"),
                        {4242, 987654321},        "0b6d1c9e-4a57-4f43-9b7c-2f1e0e3d5a11/4099",
                        Mac("00-11-22-33-44-55"), 3};

// A record's text with one line changed or left out (`line` empty).
std::string RecordWith(const std::string& key, const std::string& line) {
    std::string text = "quillon run record 2\n";
    for (const char* field : {"pid 4242", "started 1", "network b/1", "target 192.0.2.50",
                              "adapter 192.0.2.1", "mac 00-11-22-33-44-55", "interface 3"}) {
        // The space after the key makes the whole field name match, not just a beginning of it.
        // RecordWith("pid", "pid 0") changes only the second line of the text; an empty `line`
        // drops the field with its newline.
        const bool replaced = std::string(field).starts_with(key + " ");
        text += replaced ? (line.empty() ? "" : line + "\n") : std::string(field) + "\n";
    }
    return text;
}

TEST(RunRecordTest, ReadsBackWhatItWrites) {
    EXPECT_EQ(FormatRunRecord(kRecord), "quillon run record 2\n"
                                        "pid 4242\n"
                                        "started 987654321\n"
                                        "network 0b6d1c9e-4a57-4f43-9b7c-2f1e0e3d5a11/4099\n"
                                        "target 192.0.2.50\n"
                                        "adapter 192.0.2.1\n"
                                        "mac 00-11-22-33-44-55\n"
                                        "interface 3\n");
    EXPECT_EQ(ParseRunRecord(FormatRunRecord(kRecord)), kRecord);
    // A platform with one network stack leaves it empty.
    RunRecord single = kRecord;
    single.network.clear();
    // The next test refuses a text that lacks its network line, so the writer has to keep that
    // line even when there is no value to put on it.
    EXPECT_EQ(ParseRunRecord(FormatRunRecord(single)), single);
    // Shows that RecordWith's text is valid when nothing is really changed. Without this, the
    // refusals below could come from a mistake in the helper and not from the line under test.
    EXPECT_TRUE(ParseRunRecord(RecordWith("pid", "pid 4242")).has_value());
}

TEST(RunRecordTest, RefusesWhatIsNotAWholeRecord) {
    const std::string whole = FormatRunRecord(kRecord);
    for (const std::string& text : {
             std::string(),
             whole.substr(0, whole.size() - 1), // cut short
             // The first form, which named a network namespace by a number the kernel reuses.
             std::string("quillon run record 1\npid 4242\nstarted 1\nnetwork net:[4026531840]\n"
                         "target 192.0.2.50\nadapter 192.0.2.1\n"),
             "quillon run record 3\n" + whole.substr(whole.find('\n') + 1),
             whole + "extra 1\n",
             whole + "pid 4243\n",
             RecordWith("adapter", ""),
             RecordWith("network", ""),
             RecordWith("mac", ""),
             RecordWith("interface", ""),
             RecordWith("pid", "pid 0"),
             RecordWith("pid", "pid -7"),
             RecordWith("pid", "pid 12x"),
             RecordWith("pid", "pid"),
             RecordWith("started", "started -1"),
             RecordWith("target", "target 192.0.2.50 -s"),
             RecordWith("adapter", "adapter eth0"),
             RecordWith("mac", "mac 00:11:22:33:44:55"),
             RecordWith("mac", "mac 00-11-22-33-44"),
             RecordWith("interface", "interface -1"),
             RecordWith("interface", "interface eth0"),
         }) {
        EXPECT_FALSE(ParseRunRecord(text).has_value()) << text;
    }
}

} // namespace
