#include "Kestrune/voice_session/TranscriptCaptureCoordinator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "tests/Kestrune/voice_session/TimelineLogSink.h"
#include "tests/support/VirtualTimeline.h"

namespace kestrune {
namespace {

using Range = lumaro::platform::text::Utf16Range;
using Timeline = std::vector<std::string>;

const lumaro::Uuid kSession = *lumaro::Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const lumaro::Uuid kNextSession = *lumaro::Uuid::parse("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
const lumaro::Date kStart{760000000};
const lumaro::Date kEnd{760000004.5};

TranscriptCaptureSnapshot chatField(std::string text, Range selection) {
  TranscriptCaptureSnapshot snapshot;
  snapshot.focusIdentity = "4242:918273";
  snapshot.applicationName = "Chat";
  snapshot.bundleIdentifier = "com.example.chat";
  snapshot.text = std::move(text);
  snapshot.selection = selection;
  snapshot.isSafeEditableDestination = true;
  return snapshot;
}

TranscriptCaptureSnapshot emptyChatField() {
  return chatField("", {0, 0});
}

std::string saved(std::string_view reason, std::string_view bundle, std::size_t characters) {
  return "TRANSCRIPT CAPTURE saved reason=" + std::string(reason) +
         " bundle=" + std::string(bundle) + " characters=" + std::to_string(characters);
}

std::string canceled(std::string_view reason) {
  return "TRANSCRIPT CAPTURE canceled reason=" + std::string(reason);
}

const std::string kReady = "TRANSCRIPT CAPTURE target_ready retry=false";
const std::string kReadyOnRetry = "TRANSCRIPT CAPTURE target_ready retry=true";
const std::string kWaiting = "TRANSCRIPT CAPTURE waiting reason=initial_focus_unavailable";

// A capture reading a scripted focused field on the virtual main queue; log lines and the
// transcripts handed over go into one timeline stamped in milliseconds.
class TranscriptCaptureFixture : public ::testing::Test {
 protected:
  void start(lumaro::Uuid session = kSession) {
    coordinator->startSession(session, kStart, UsageEventSource::nearbyPhone);
  }
  void finish() { coordinator->finishSession(kEnd); }
  // The voice tool types: the field holds `text` with the caret at `caret`.
  void type(std::string text, std::int64_t caret) {
    field = chatField(std::move(text), {caret, 0});
  }

  lumaro::VirtualMainQueue queue;
  lumaro::test::VirtualTimeline timeline{queue};
  test::TimelineLogSink log{timeline};
  std::optional<TranscriptCaptureSnapshot> field = emptyChatField();
  bool enabled = true;
  int reads = 0;
  std::vector<CapturedTranscript> captures;
  std::unique_ptr<TranscriptCaptureCoordinator> coordinator =
      std::make_unique<TranscriptCaptureCoordinator>(
          TranscriptCaptureCoordinator::Timing{}, [this] { return enabled; }, queue, queue.clock(),
          [this] {
            ++reads;
            return field;
          },
          [this](CapturedTranscript transcript) {
            timeline.record("capture " + transcript.text);
            captures.push_back(std::move(transcript));
          });
};

TEST_F(TranscriptCaptureFixture, HelloTypedIntoAnEmptyFieldIsSavedOnceStableWithTheCaretBehindIt) {
  start();
  type("hello", 5);
  timeline.at(200);
  finish();           // first poll at once: hello accepted at 200
  timeline.at(1075);  // 875 ms later: not yet stable
  EXPECT_TRUE(captures.empty());
  timeline.at(20000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kReady, "1200 " + saved("stable", "com.example.chat", 5),
                      "1200 capture hello"}));
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0], (CapturedTranscript{kSession, kStart, kEnd, "Chat", "com.example.chat",
                                             UsageEventSource::nearbyPhone, "hello"}));
  EXPECT_EQ(reads, 10);  // the start and the polls at 200, 325, ... 1200
}

TEST_F(TranscriptCaptureFixture, ASelectionReplacedByTheToolIsTheTranscript) {
  field = chatField("abc def", {4, 3});
  start();
  finish();
  type("abc ghi", 7);
  timeline.at(5000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kReady, "1125 " + saved("stable", "com.example.chat", 3),
                      "1125 capture ghi"}));
}

TEST_F(TranscriptCaptureFixture, ACaretAwayFromTheInsertionSavesOnlyAtTheTimeout) {
  start();
  finish();
  type("hello", 0);  // the caret went back to the start
  timeline.at(20000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kReady, "8000 " + saved("timeout", "com.example.chat", 5),
                      "8000 capture hello"}));
}

TEST_F(TranscriptCaptureFixture, NothingTypedCancelsAtTheTimeoutAndHandsNothingOver) {
  start();
  finish();
  timeline.at(20000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 " + kReady, "8000 " + canceled("timeout")}));
  EXPECT_EQ(reads, 65);  // the start, then a poll every 125 ms from 0 to 7875
}

// How a poll after the end ends a capture, with and without a change accepted before it.
TEST_F(TranscriptCaptureFixture, AFieldThatChangesAwayEndsTheCapture) {
  TranscriptCaptureSnapshot unsafe = chatField("hello", {5, 0});
  unsafe.isSafeEditableDestination = false;
  TranscriptCaptureSnapshot otherField = chatField("hello", {5, 0});
  otherField.focusIdentity = "4242:1";
  TranscriptCaptureSnapshot otherApplication = chatField("hello", {5, 0});
  otherApplication.bundleIdentifier = "com.example.mail";
  struct Case {
    const char* name;
    TranscriptCaptureSnapshot baseline;
    std::optional<TranscriptCaptureSnapshot> accepted;  // read at 0 after the end
    TranscriptCaptureSnapshot later;                    // read from 500 on
    std::string outcome;
  };
  const TranscriptCaptureSnapshot hello = chatField("hello", {5, 0});
  const TranscriptCaptureSnapshot draft = chatField("draft ", {6, 0});
  const Case cases[] = {
      {"unsafe after typing", emptyChatField(), hello, unsafe,
       saved("destination_became_unsafe", "com.example.chat", 5)},
      {"unsafe untyped", emptyChatField(), std::nullopt, unsafe,
       canceled("destination_became_unsafe")},
      {"another field", emptyChatField(), hello, otherField,
       saved("destination_changed", "com.example.chat", 5)},
      {"another application", emptyChatField(), std::nullopt, otherApplication,
       canceled("destination_changed")},
      {"sent: back to the empty start", emptyChatField(), hello, emptyChatField(),
       saved("destination_cleared", "com.example.chat", 5)},
      {"sent: emptied below the start", draft, chatField("draft hello", {11, 0}), emptyChatField(),
       saved("destination_cleared", "com.example.chat", 5)},
      {"emptied untyped", draft, std::nullopt, emptyChatField(),
       canceled("discontinuous_after_finish")},
      {"the text before the selection changed", chatField("abc def", {4, 3}),
       chatField("abc ghi", {7, 0}), chatField("abcghi", {6, 0}),
       saved("discontinuous_after_finish", "com.example.chat", 3)},
      {"changed untyped", chatField("abc def", {4, 3}), std::nullopt, chatField("abcghi", {6, 0}),
       canceled("discontinuous_after_finish")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    timeline.lines.clear();
    timeline.restart();
    field = c.baseline;
    start();
    if (c.accepted) {
      field = c.accepted;
    }
    finish();
    timeline.at(400);
    field = c.later;
    timeline.at(20000);
    ASSERT_GE(timeline.lines.size(), 2u);
    EXPECT_EQ(timeline.lines[1], "500 " + c.outcome);
    EXPECT_EQ(timeline.lines.size(), c.accepted ? 3u : 2u);
  }
}

TEST_F(TranscriptCaptureFixture, ATranscriptLongerThan8000CharactersIsNeverAccepted) {
  std::string longest;
  for (int i = 0; i < 8000; ++i) {
    longest += "e\u0301";  // one character, two scalars
  }
  start();
  finish();
  type(longest, 16000);
  timeline.at(1200);
  ASSERT_EQ(timeline.lines.size(), 3u);
  EXPECT_EQ(timeline.lines[1], "1125 " + saved("stable", "com.example.chat", 8000));
  EXPECT_EQ(captures.at(0).text, longest);

  timeline.lines.clear();
  timeline.restart();
  start(kNextSession);
  finish();
  type(std::string(8001, 'a'), 8001);
  timeline.at(1000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kReady, "125 " + canceled("discontinuous_after_finish")}));
}

TEST_F(TranscriptCaptureFixture, OnlyAnUnreadableFieldAfterTheEndIsWaitedOutWithOneLine) {
  start();
  finish();
  field = std::nullopt;
  timeline.at(3000);
  type("hello", 5);
  timeline.at(20000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kReady,
                      "125 TRANSCRIPT CAPTURE waiting reason=snapshot_unavailable_after_finish "
                      "retry_ms=125",
                      "4125 " + saved("stable", "com.example.chat", 5), "4125 capture hello"}));
}

TEST_F(TranscriptCaptureFixture, AMissingStartingFieldIsRetriedFor1250Milliseconds) {
  field = std::nullopt;
  start();
  timeline.at(20000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kWaiting,
                      "1250 TRANSCRIPT CAPTURE skipped reason=initial_focus_unavailable"}));
  EXPECT_EQ(reads, 11);  // the start and the retries at 125 ... 1250
  finish();              // nothing left to finish
  timeline.at(30000);
  EXPECT_EQ(timeline.lines.size(), 2u);
}

TEST_F(TranscriptCaptureFixture, AnUnsafeStartingFieldIsSkippedAtOnceOrOnTheRetry) {
  TranscriptCaptureSnapshot password = emptyChatField();
  password.isSafeEditableDestination = false;
  field = password;
  start();
  finish();
  timeline.at(20000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 TRANSCRIPT CAPTURE skipped reason=unsafe_destination"}));

  timeline.lines.clear();
  timeline.restart();
  field = std::nullopt;
  start();
  timeline.at(200);
  field = password;
  timeline.at(20000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 " + kWaiting,
                                      "250 TRANSCRIPT CAPTURE skipped reason=unsafe_destination"}));
}

TEST_F(TranscriptCaptureFixture, AFinishDuringTheRetriesPollsOnceTheStartingFieldIsFound) {
  field = std::nullopt;
  start();
  timeline.at(100);
  finish();
  timeline.at(300);
  field = emptyChatField();
  timeline.at(500);  // found at 375 and polled at once
  EXPECT_EQ(reads, 6);
  type("hello", 5);
  timeline.at(20000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kWaiting, "375 " + kReadyOnRetry,
                      "1625 " + saved("stable", "com.example.chat", 5), "1625 capture hello"}));
  EXPECT_EQ(captures.at(0).endedAt, kEnd);
}

TEST_F(TranscriptCaptureFixture, CapturingSwitchedOffEndsAtTheNextRetryOrPoll) {
  enabled = false;
  start();
  EXPECT_EQ(timeline.lines, (Timeline{"0 TRANSCRIPT CAPTURE skipped reason=feature_disabled"}));

  timeline.lines.clear();
  enabled = true;
  field = std::nullopt;
  start();
  timeline.at(200);
  enabled = false;
  timeline.at(20000);
  EXPECT_EQ(timeline.lines.back(), "250 " + canceled("feature_disabled_during_initial_focus"));

  timeline.lines.clear();
  timeline.restart();
  enabled = true;
  field = emptyChatField();
  start();
  finish();
  type("hel", 3);
  timeline.at(200);
  enabled = false;
  timeline.at(20000);
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 " + kReady, "250 " + canceled("feature_disabled_during_poll")}));
  EXPECT_TRUE(captures.empty());
}

TEST_F(TranscriptCaptureFixture, CancelLogsOnlyWhatItEndsAndSilencesLateTimers) {
  coordinator->cancel("external");
  EXPECT_TRUE(timeline.lines.empty());

  start();
  finish();
  type("hello", 5);
  timeline.at(300);
  coordinator->cancel("external");
  const int readsAtCancel = reads;
  timeline.at(20000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 " + kReady, "300 " + canceled("external")}));
  EXPECT_EQ(reads, readsAtCancel);
  coordinator->cancel("external");
  EXPECT_EQ(timeline.lines.size(), 2u);
}

TEST_F(TranscriptCaptureFixture, ANewStartSettlesThePreviousCaptureFirst) {
  TranscriptCaptureSnapshot selectedDef = chatField("abc def", {4, 3});
  struct Case {
    const char* name;
    std::function<void()> arrange;  // runs after the first start, until 500 ms
    Timeline settled;               // the lines at the second start, before its own
  };
  const Case cases[] = {
      {"still seeking its field",
       [&] {
         field = std::nullopt;
         start();
         timeline.at(500);
         field = emptyChatField();
       },
       {"0 " + kWaiting, "500 " + canceled("superseded_during_initial_focus")}},
      {"never finished",
       [&] {
         start();
         type("hello", 5);
         timeline.at(500);
       },
       {"0 " + kReady, "500 " + canceled("superseded_before_finish")}},
      {"accepted but not yet stable",
       [&] {
         start();
         type("hello", 5);
         finish();
         timeline.at(500);
       },
       {"0 " + kReady, "500 " + saved("next_session", "com.example.chat", 5), "500 capture hello"}},
      {"untouched text over a selection: one reading, no comparison with the start",
       [&] {
         field = selectedDef;
         start();
         coordinator->finishSession(kEnd);
         timeline.at(500);
         field = chatField("abc def", {7, 0});
       },
       {"0 " + kReady, "500 " + saved("next_session_snapshot", "com.example.chat", 3),
        "500 capture def"}},
      {"an unchanged caret-only field",
       [&] {
         start();
         finish();
         timeline.at(500);
       },
       {"0 " + kReady, "500 " + canceled("superseded_without_text_change")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    timeline.lines.clear();
    timeline.restart();
    captures.clear();
    field = emptyChatField();
    c.arrange();
    start(kNextSession);
    Timeline expected = c.settled;
    expected.push_back("500 " + kReady);
    EXPECT_EQ(timeline.lines, expected);
    coordinator->cancel("external");
  }
}

TEST_F(TranscriptCaptureFixture, TheSavedLineLogsTheBundleIdentifierAsASafeToken) {
  const std::pair<std::string, std::string> bundles[] = {
      {"com.例え/x y", "com.___x_y"},
      {"", ""},  // an application without one
      {"line\nbreak", "line_break"},
  };
  for (const auto& [bundle, logged] : bundles) {
    SCOPED_TRACE(bundle);
    timeline.lines.clear();
    timeline.restart();
    TranscriptCaptureSnapshot baseline = emptyChatField();
    baseline.bundleIdentifier = bundle;
    field = baseline;
    start();
    field->text = "hi";
    field->selection = {2, 0};
    finish();
    timeline.at(1000);
    ASSERT_EQ(timeline.lines.size(), 3u);
    EXPECT_EQ(timeline.lines[1], "1000 " + saved("stable", logged, 2));
    EXPECT_EQ(captures.back().bundleIdentifier, bundle);
  }
}

TEST_F(TranscriptCaptureFixture, ADestroyedCoordinatorLeavesNoTimerBehind) {
  start();
  finish();
  coordinator.reset();
  type("hello", 5);
  timeline.at(20000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 " + kReady}));
  EXPECT_EQ(reads, 2);
}

TEST(TranscriptContinuousChange, WorksInUtf16UnitsAroundTheStartingSelection) {
  struct Case {
    const char* original;
    const char* updated;
    Range selection;
    std::optional<TranscriptTextChange> change;
  };
  const Case cases[] = {
      {"abc def", "abc ghi", {4, 3}, TranscriptTextChange{{4, 3}, {4, 3}, "ghi"}},
      {"abc def", "abcghi", {4, 3}, std::nullopt},  // the prefix "abc " is gone
      {"", "hello", {0, 0}, TranscriptTextChange{{0, 0}, {0, 5}, "hello"}},
      {"ab", "ab", {1, 0}, std::nullopt},  // nothing inserted or replaced
      {"abc def", "abc ", {4, 3}, TranscriptTextChange{{4, 3}, {4, 0}, ""}},  // deleted only
      {"ab", "a", {1, 0}, std::nullopt},    // shorter than what it must keep
      {"aXa", "a", {1, 1}, std::nullopt},   // prefix and suffix would overlap
      {"ab", "ab!", {2, 1}, std::nullopt},  // a selection past the end
      {"ab", "ab!", {-1, 0}, std::nullopt},
      {"ab", "ab!", {0, -1}, std::nullopt},
      {"ab", "ab!", {1, INT64_MAX}, std::nullopt},  // no overflow
      // Emoji are two units each: the inserted one spans two units after "😀 ".
      {"😀 ", "😀 😂", {3, 0}, TranscriptTextChange{{3, 0}, {3, 2}, "😂"}},
      {"say 你好", "say 你好世界", {6, 0}, TranscriptTextChange{{6, 0}, {6, 2}, "世界"}},
      // A caret or selection end between the halves of a pair is no position in the text.
      {"😀", "😀x", {1, 0}, std::nullopt},
      {"a😀b", "ab", {1, 1}, std::nullopt},
      {"a😀b", "aXb", {1, 2}, TranscriptTextChange{{1, 2}, {1, 1}, "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.original) + " -> " + c.updated);
    EXPECT_EQ(TranscriptCaptureCoordinator::continuousChange(c.original, c.updated, c.selection),
              c.change);
  }
}

TEST(TranscriptContinuousChange, InvalidUtf8ReadsAsReplacementCharacters) {
  const auto change = TranscriptCaptureCoordinator::continuousChange("a", "a\xff\xfe", Range{1, 0});
  ASSERT_TRUE(change);
  EXPECT_EQ(change->newText, "\uFFFD\uFFFD");
  EXPECT_EQ(change->newRange, (Range{1, 2}));
}

}  // namespace
}  // namespace kestrune
