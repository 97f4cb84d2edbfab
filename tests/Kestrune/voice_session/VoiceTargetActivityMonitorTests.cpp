#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "tests/Kestrune/voice_session/TimelineLogSink.h"
#include "tests/support/VirtualTimeline.h"

namespace kestrune {
namespace {

using Timeline = std::vector<std::string>;
using Range = lumaro::platform::text::Utf16Range;

const std::string kStopped = "VOICE TARGET MONITOR stopped";
const std::string kStarted = "VOICE TARGET MONITOR started";

TranscriptCaptureSnapshot helloWorld(Range selection = {6, 5}) {
  TranscriptCaptureSnapshot snapshot;
  snapshot.focusIdentity = "4242:918273";
  snapshot.applicationName = "Notes";
  snapshot.bundleIdentifier = "com.example.notes";
  snapshot.text = "hello world";
  snapshot.selection = selection;
  snapshot.isSafeEditableDestination = true;
  return snapshot;
}

// A monitor polling a scripted focused field on the virtual main queue; log lines and
// interruptions go into one timeline.
class TargetMonitorFixture : public ::testing::Test {
 protected:
  lumaro::VirtualMainQueue queue;
  lumaro::test::VirtualTimeline timeline{queue};
  test::TimelineLogSink log{timeline};
  std::optional<TranscriptCaptureSnapshot> field = helloWorld();
  int reads = 0;
  std::unique_ptr<VoiceTargetActivityMonitor> monitor =
      std::make_unique<VoiceTargetActivityMonitor>(
          0.15, queue,
          [this] {
            ++reads;
            return field;
          },
          [this](VoiceTargetActivityInterruption reason) {
            timeline.record("interruption " + std::string(lumaro::toRaw(reason)));
          });
};

TEST_F(TargetMonitorFixture, ATargetThatIsMissingOrUnsafeAtTheStartIsNeverWatched) {
  TranscriptCaptureSnapshot password = helloWorld();
  password.isSafeEditableDestination = false;
  for (const auto& initial :
       {std::optional<TranscriptCaptureSnapshot>(), std::optional(password)}) {
    timeline.lines.clear();
    reads = 0;
    field = initial;
    monitor->start();
    field = helloWorld();  // a safe field later changes nothing: this session is not watched
    queue.advance(std::chrono::seconds(2));
    monitor->stop();  // not running: nothing to log
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(timeline.lines.size(), 1u);
    EXPECT_THAT(
        timeline.lines[0],
        ::testing::EndsWith(" VOICE TARGET MONITOR skipped reason=initial_target_unavailable"));
  }
}

TEST_F(TargetMonitorFixture, UnreadablePollsDecideNothingAndWatchingGoesOn) {
  monitor->start();
  timeline.at(100);
  field = std::nullopt;
  timeline.at(500);  // three polls without a snapshot
  field = helloWorld();
  timeline.at(1000);
  EXPECT_TRUE(monitor->isRunning());
  EXPECT_EQ(reads, 7);  // the start and a poll every 150 ms
  EXPECT_EQ(timeline.lines, (Timeline{"0 " + kStarted}));
}

TEST_F(TargetMonitorFixture, AnotherTargetInterruptsWithTargetChanged) {
  struct Case {
    const char* name;
    void (*change)(TranscriptCaptureSnapshot&);
  };
  const Case cases[] = {
      {"another field of the same application",
       [](TranscriptCaptureSnapshot& s) { s.focusIdentity = "4242:555"; }},
      {"another application", [](TranscriptCaptureSnapshot& s) { s.bundleIdentifier = "com.x"; }},
      {"the field turned read-only or secure",
       [](TranscriptCaptureSnapshot& s) { s.isSafeEditableDestination = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    timeline.lines.clear();
    field = helloWorld();
    timeline.restart();
    monitor->start();
    timeline.at(200);
    c.change(*field);
    timeline.at(1000);
    EXPECT_EQ(timeline.lines,
              (Timeline{"0 " + kStarted, "300 " + kStopped,
                        "300 VOICE TARGET MONITOR interrupted reason=target_changed",
                        "300 interruption target_changed"}));
    EXPECT_FALSE(monitor->isRunning());
  }
}

TEST_F(TargetMonitorFixture, DeletingTheSelectedTextInterruptsOnce) {
  monitor->start();
  timeline.at(200);
  field->text = "hello ";
  field->selection = {6, 0};
  timeline.at(1000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kStarted, "300 " + kStopped,
                      "300 VOICE TARGET MONITOR interrupted reason=selected_text_deleted",
                      "300 interruption selected_text_deleted"}));
  EXPECT_EQ(reads, 3);  // the start and two polls; none after the interruption
}

TEST_F(TargetMonitorFixture, TypingOverTheSelectionIsNoInterruption) {
  monitor->start();
  timeline.at(200);
  field->text = "hello x";
  field->selection = {7, 0};
  timeline.at(1000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 " + kStarted}));
  EXPECT_TRUE(monitor->isRunning());
}

TEST_F(TargetMonitorFixture, ADeletionIsJudgedAgainstTheLastAcceptedSnapshot) {
  field->selection = {0, 0};
  monitor->start();
  timeline.at(200);
  field->selection = {0, 5};  // the user selects "hello"
  timeline.at(350);
  field = std::nullopt;  // then the field is unreadable for a moment
  timeline.at(500);
  field = helloWorld({0, 0});
  field->text = " world";
  timeline.at(650);
  EXPECT_EQ(timeline.lines.back(), "600 interruption selected_text_deleted");
}

TEST_F(TargetMonitorFixture, StartReplacesAnEarlierRunAndStopEndsIt) {
  monitor->start();
  timeline.at(100);
  monitor->start();
  timeline.at(200);
  monitor->stop();
  monitor->stop();
  timeline.at(1000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kStarted, "100 " + kStopped, "100 " + kStarted, "200 " + kStopped}));
  EXPECT_EQ(reads, 2);  // the two starts; the stopped runs never polled
}

TEST_F(TargetMonitorFixture, APollOfADestroyedMonitorDoesNothing) {
  monitor->start();
  monitor.reset();
  field->focusIdentity = "elsewhere";
  timeline.at(1000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 " + kStarted}));
}

TEST(VoiceTargetActivityMonitor, SelectedTextDeletionNeedsExactlyTheSelectionRemoved) {
  const std::string grin = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    const char* name;
    TranscriptCaptureSnapshot before;
    void (*after)(TranscriptCaptureSnapshot&);
    bool deletion;
  };
  auto withText = [](std::string text, Range selection) {
    TranscriptCaptureSnapshot snapshot = helloWorld(selection);
    snapshot.text = std::move(text);
    return snapshot;
  };
  const Case cases[] = {
      {"backspace over the selection", helloWorld(),
       [](auto& s) {
         s.text = "hello ";
         s.selection = {6, 0};
       },
       true},
      {"a selection at the start", helloWorld({0, 6}),
       [](auto& s) {
         s.text = "world";
         s.selection = {0, 0};
       },
       true},
      {"an emoji selected in UTF-16 units", withText("a" + grin + "b", {1, 2}),
       [](auto& s) {
         s.text = "ab";
         s.selection = {1, 0};
       },
       true},
      {"a letter typed over it", helloWorld(),
       [](auto& s) {
         s.text = "hello x";
         s.selection = {7, 0};
       },
       false},
      {"the caret moved", helloWorld(),
       [](auto& s) {
         s.selection = {6, 0};
       },
       false},
      {"still selected", helloWorld(), [](auto& s) { s.text = "hello "; }, false},
      {"more than the selection deleted", helloWorld(),
       [](auto& s) {
         s.text = "hello";
         s.selection = {6, 0};
       },
       false},
      {"no selection before", helloWorld({11, 0}),
       [](auto& s) {
         s.text = "hello worl";
         s.selection = {11, 0};
       },
       false},
      {"another element", helloWorld(),
       [](auto& s) {
         s.text = "hello ";
         s.selection = {6, 0};
         s.focusIdentity = "4242:1";
       },
       false},
      {"another application", helloWorld(),
       [](auto& s) {
         s.text = "hello ";
         s.selection = {6, 0};
         s.bundleIdentifier = "com.example.other";
       },
       false},
      {"a negative location", helloWorld({-1, 2}),
       [](auto& s) {
         s.selection = {-1, 0};
       },
       false},
      {"a selection past the end", helloWorld({6, 9}),
       [](auto& s) {
         s.text = "hello ";
         s.selection = {6, 0};
       },
       false},
      {"half a surrogate pair", withText("a" + grin + "b", {1, 1}),
       [](auto& s) {
         s.text =
             "a\xEF\xBF\xBD"
             "b";
         s.selection = {1, 0};
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TranscriptCaptureSnapshot after = c.before;
    c.after(after);
    EXPECT_EQ(VoiceTargetActivityMonitor::isSelectedTextDeletion(c.before, after), c.deletion);
  }
}

}  // namespace
}  // namespace kestrune
