// The X11 session on the run's private X server: the table of posts as the focused window
// receives them, what X cannot do (Fn, active taps), the keyboard's flags and a server that dies
// mid-run.

#include "Platform/events/linux/X11InputSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/Platform/events/PostTable.h"
#include "tests/support/X11TestDisplay.h"
#include "tests/support/x11/X11KeySink.h"
#include "tests/support/x11/X11TestClient.h"

namespace lumaro::platform {
namespace {

class X11InputSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    LUMARO_REQUIRE_X_DISPLAY(display_);
    session_ = X11InputSession::open(display_.name());
    ASSERT_NE(session_, nullptr);
  }

  test::X11TestDisplay display_;
  std::unique_ptr<X11InputSession> session_;
};

TEST_F(X11InputSessionTest, eachPostReachesTheFocusedWindowAsItsKeysAndButtons) {
  test::X11KeySink sink(display_.name());
  ASSERT_TRUE(sink.ready());
  test::X11TestClient user(display_.name());
  user.moveTo(10, 10);
  sink.lines(1, std::chrono::milliseconds(200));
  for (const auto& postCase : post_table::postCases()) {
    SCOPED_TRACE(postCase.name);
    for (const auto& event : postCase.events) {
      EXPECT_TRUE(session_->post(EventTapLocation::hid, event));
    }
    EXPECT_EQ(sink.lines(postCase.sinkLines.size()), postCase.sinkLines);
  }
}

TEST_F(X11InputSessionTest, whatXCannotDoIsRefused) {
  // The Fn key has no X keycode.
  EXPECT_FALSE(session_->post(EventTapLocation::hid, post_table::flagsChanged(63, 0x800000)));
  EXPECT_FALSE(session_->post(EventTapLocation::hid, makeKeyboardEvent(63, true)));
  // A system-defined event that is no media key's edge.
  EXPECT_FALSE(session_->post(EventTapLocation::hid, makeSystemDefinedEvent(0, {7, 0, -1})));
  // X cannot hand a taken event back: no active tap.
  EXPECT_EQ(session_->createTap(EventTapLocation::session, EventTapOptions::active,
                                eventMaskBit(EventType::keyDown),
                                [](std::uint32_t, InputEvent&) { return EventTapVerdict::pass; }),
            nullptr);
  EXPECT_FALSE(session_->isSecureEventInputEnabled());
}

TEST_F(X11InputSessionTest, theFlagsStateFollowsTheHeldModifiersWithTheirSides) {
  EXPECT_EQ(session_->flagsState(EventSourceState::hidSystemState), 0U);
  ASSERT_TRUE(session_->post(EventTapLocation::hid, post_table::flagsChanged(54, 0x100010)));
  EXPECT_EQ(session_->flagsState(EventSourceState::hidSystemState), 0x100010U);
  // A shortcut naming command leaves the held right command held.
  ASSERT_TRUE(session_->post(EventTapLocation::hid,
                             post_table::withFlags(makeKeyboardEvent(8, true), 0x100000)));
  ASSERT_TRUE(session_->post(EventTapLocation::hid,
                             post_table::withFlags(makeKeyboardEvent(8, false), 0x100000)));
  EXPECT_EQ(session_->flagsState(EventSourceState::combinedSessionState), 0x100010U);
  ASSERT_TRUE(session_->post(EventTapLocation::hid, post_table::flagsChanged(54, 0)));
  EXPECT_EQ(session_->flagsState(EventSourceState::hidSystemState), 0U);
}

TEST_F(X11InputSessionTest, pixelScrollsAreCarriedIntoWholeLines) {
  test::X11KeySink sink(display_.name());
  ASSERT_TRUE(sink.ready());
  test::X11TestClient(display_.name()).moveTo(300, 300);
  sink.lines(1, std::chrono::milliseconds(200));
  const auto pixels = [](std::int32_t amount) {
    return post_table::at(makeScrollWheelEvent(ScrollUnit::pixel, amount, 0), {300, 300});
  };
  // 6 pixels make no line yet; 6 more make one, with 2 carried on; -12 makes one line down.
  EXPECT_TRUE(session_->post(EventTapLocation::hid, pixels(6)));
  EXPECT_TRUE(session_->post(EventTapLocation::hid, pixels(6)));
  EXPECT_TRUE(session_->post(EventTapLocation::hid, pixels(-12)));
  EXPECT_EQ(sink.lines(4),
            (std::vector<std::string>{"button press 4 at 300,300", "button release 4 at 300,300",
                                      "button press 5 at 300,300", "button release 5 at 300,300"}));
}

// Runs scripts/x-server.sh with the verb; its output.
std::string xServerScript(const std::string& arguments) {
  const char* source = std::getenv("LUMARO_SOURCE_DIR");
  const std::string command =
      std::string(source ? source : ".") + "/scripts/x-server.sh " + arguments + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      output += buffer;
    }
    pclose(pipe);
  }
  return output;
}

TEST_F(X11InputSessionTest, aServerThatDiesMidRunTakesNoMorePosts) {
  // A server of this test's own, so that the run's server lives on.
  const std::string started = xServerScript("start");
  const auto displayAt = started.find("LUMARO_TEST_X_DISPLAY=");
  const auto folderAt = started.find("LUMARO_TEST_X_FOLDER=");
  ASSERT_NE(displayAt, std::string::npos) << started;
  const auto value = [&](std::size_t at, std::size_t nameLength) {
    const std::size_t begin = at + nameLength;
    return started.substr(begin, started.find('\n', begin) - begin);
  };
  const std::string display = value(displayAt, 22);
  const std::string folder = value(folderAt, 21);
  auto session = X11InputSession::open(display);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->post(EventTapLocation::hid, makeKeyboardEvent(0, true)));
  EXPECT_TRUE(session->post(EventTapLocation::hid, makeKeyboardEvent(0, false)));
  xServerScript("stop " + folder);
  EXPECT_FALSE(session->post(EventTapLocation::hid, makeKeyboardEvent(0, true)));
  EXPECT_EQ(session->createSource(EventSourceState::hidSystemState), std::nullopt);
  EXPECT_EQ(session->flagsState(EventSourceState::hidSystemState), 0U);
}

}  // namespace
}  // namespace lumaro::platform
