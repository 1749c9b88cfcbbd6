/*
 * One Recorder stands in for both the list and the message boxes, so everything StatusLog does to
 * either lands in a single ordered `events` vector. The tests feed lines through AddStatus, then
 * check the scroll position or the exact sequence of calls.
 */
#include "base/message_box.h"
#include "ui/status_log.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Records what the log does to the list and the boxes, in one sequence.
struct Recorder final : StatusListView, MessageBoxes {
    std::vector<std::string> lines;
    std::vector<std::string> events;
    // Holds the last index set by the log; a test also writes it directly to imitate a user's
    // scrolling, which leaves no event.
    int top = 0;

    void AppendLine(std::string_view text) override {
        lines.emplace_back(text);
        events.push_back("append " + std::string(text));
    }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    void SetTopIndex(int index) override {
        top = index;
        events.push_back("top " + std::to_string(index));
    }
    void RepaintNow() override { events.push_back("paint"); }
    BoxResult Show(std::string_view text, BoxStyle style) override {
        events.push_back("box " + std::string(text) +
                         (style.icon == BoxIcon::Warning ? " (warning)" : " (other)"));
        return BoxResult::Ok;
    }
};

TEST(StatusLog, ScrollsOnlyOnceTheListIsFull) {
    Recorder rec;
    StatusLog log(rec, rec);
    log.SetVisibleLines(10);
    for (int i = 1; i <= 10; ++i) {
        log.AddStatus("line " + std::to_string(i), false);
    }
    EXPECT_EQ(rec.top, 0);
    // A top of 0 could also come from a SetTopIndex(0) call, so this counts events starting with
    // "top" to prove that no scroll was made at all.
    EXPECT_EQ(std::count_if(rec.events.begin(), rec.events.end(),
                            [](const std::string& e) { return e.rfind("top", 0) == 0; }),
              0);

    log.AddStatus("line 11", false);
    EXPECT_EQ(rec.top, 1); // lines 2 to 11 are shown, the newest at the bottom
    log.AddStatus("line 12", false);
    EXPECT_EQ(rec.top, 2);
}

TEST(StatusLog, JumpsBackToTheNewestLineAfterTheUserScrolledUp) {
    Recorder rec;
    StatusLog log(rec, rec);
    log.SetVisibleLines(3);
    for (int i = 0; i < 6; ++i) {
        log.AddStatus("x", false);
    }
    rec.top = 0; // the user scrolled to the top
    log.AddStatus("newest", false);
    // Seven lines with three visible give 7 - 3 = 4. The index follows from the line count, not
    // from the old position, which was 0.
    EXPECT_EQ(rec.top, 4);
}

TEST(StatusLog, PaintsEveryLineAndRaisesAnAlertOnlyAfterThePaint) {
    Recorder rec;
    StatusLog log(rec, rec);
    log.SetVisibleLines(5);
    log.AddStatus("Ready!", false);
    log.AddStatus("Seting Failed !", true);
    // Two lines fit in five, so no "top" event appears. The paint precedes the box because a modal
    // box holds up the caller, and the line should already be on screen by then.
    const std::vector<std::string> expected{"append Ready!", "paint", "append Seting Failed !",
                                            "paint", "box Seting Failed ! (warning)"};
    EXPECT_EQ(rec.events, expected);
}

} // namespace
