/*
 * Runs the application's start-up against a recording environment and compares the events in
 * order: socket support first, then either the main dialog or, when that failed, a box.
 */
#include "app/assign_app.h"
#include "base/message_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// It is its own message boxes, so a box lands in the same list as the other events and its place
// among them is compared too.
class RecordingEnvironment final : public AppEnvironment, public MessageBoxes {
public:
    bool socketsStart = true;
    std::vector<std::string> events;

    bool StartSocketSupport() override {
        events.emplace_back("sockets");
        return socketsStart;
    }
    MessageBoxes& Boxes() override { return *this; }
    void RunMainDialog() override { events.emplace_back("dialog"); }
    BoxResult Show(std::string_view text, BoxStyle style) override {
        // A box of another style is recorded as [other], which fails the comparison.
        const bool plain = style.buttons == BoxButtons::Ok && style.icon == BoxIcon::None;
        events.push_back("box " + std::string(text) + (plain ? " [OK, no icon]" : " [other]"));
        return BoxResult::Ok;
    }
};

TEST(AssignApp, RunsTheDialogOnceAndThenEnds) {
    RecordingEnvironment environment;
    CAssignApp app(environment);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_THAT(environment.events, ElementsAre("sockets", "dialog"));
}

TEST(AssignApp, SocketFailureShowsOnlyTheBoxAndEnds) {
    RecordingEnvironment environment;
    environment.socketsStart = false;
    CAssignApp app(environment);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_THAT(environment.events,
                ElementsAre("sockets", "box Windows sockets initialization failed. [OK, no icon]"));
}

} // namespace
