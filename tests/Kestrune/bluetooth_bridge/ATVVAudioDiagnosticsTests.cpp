// The diagnostics of one voice stream on the virtual main queue, with a fixed operation
// identifier and the process log captured: the whole message sequence of a stream that plays out
// normally, of one that never started and of one cut short (golden files), and the rules that a
// golden file would bury: the wait for playback and its 10 s limit, the 12 progress lines, the
// window selection of the timeline.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/ATVVSummaryVerdict.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Drop = ATVVAudioDiagnostics::Drop;
using Control = ATVVAudioDiagnostics::Control;
using Lines = std::vector<std::string>;

constexpr std::uint64_t kOperation = 7;
constexpr std::int64_t kFrameBytes = 120;
constexpr std::int64_t kFrameSamples = 240;

// What the voice road's readings give the stream, set by the test: the output's delivery and
// the voice key's edges.
struct RoadReadingsStandIn final : ATVVAudioDiagnostics::Readings {
  ATVVAudioDiagnostics::Playback delivery;
  ATVVAudioDiagnostics::KeyObservation keys;

  std::optional<ATVVAudioDiagnostics::Playback> playback(
      const ATVVAudioDiagnostics&) const override {
    return delivery;
  }
  ATVVAudioDiagnostics::KeyObservation voiceKeyEdges() const override { return keys; }
};

class ATVVAudioDiagnosticsTest : public ::testing::Test {
 protected:
  ATVVAudioDiagnosticsTest() { diagnostics = ATVVAudioDiagnostics::make(kOperation, queue); }

  lumaro::MonotonicTime now() const { return queue.clock().uptime(); }
  void advance(lumaro::Duration by) { queue.advance(by); }

  // The coordinator at voice start: its delivery generation, the output's counters then, and
  // the two observations.
  void installCoordinator() {
    auto& inputs = diagnostics->inputs();
    inputs.audioGeneration = 3;
    inputs.countersAtStart = {.scheduledBuffers = 10,
                              .scheduledSamples = 4800,
                              .playedBuffers = 10,
                              .playedSamples = 4800};
    road->delivery.output = {.selectedDeviceKind = VirtualAudioDeviceDiagnosticKind::dunsalo2ch,
                             .actualDeviceKind = VirtualAudioDeviceDiagnosticKind::dunsalo2ch,
                             .engineRunning = true,
                             .playerPlaying = true,
                             .boundToSelectedDevice = true,
                             .counters = inputs.countersAtStart};
    road->delivery.sessionIsolated = true;
    inputs.readings = road;
    inputs.fnObservationSource = "hid_monitor";
    inputs.voiceKeyContextFields = "voice_key_context=bluetooth mode=hold";
  }

  // One notification of whole frames, handled as the bridge does, its samples routed to the
  // output and scheduled there.
  void notification(std::int64_t frames = 1) {
    const lumaro::MonotonicTime at = now();
    diagnostics->receive(frames * kFrameBytes, kFrameBytes, at);
    auto& inputs = diagnostics->inputs();
    ++inputs.acceptedNotifications;
    inputs.acceptedBytes += frames * kFrameBytes;
    for (std::int64_t i = 0; i < frames; ++i) {
      diagnostics->decoded(kFrameBytes, kFrameSamples);
      inputs.routedSamples += kFrameSamples;
      road->delivery.output.counters.scheduledSamples += kFrameSamples;
      road->delivery.output.pendingSamples += kFrameSamples;
    }
    diagnostics->handlerFinished(at);
  }
  // The output plays everything it holds.
  void playOut() {
    auto& snapshot = road->delivery.output;
    snapshot.counters.playedSamples += snapshot.pendingSamples;
    snapshot.pendingSamples = 0;
    road->delivery.lastPlayedAt = now();
    if (!road->delivery.firstPlayedAt) {
      road->delivery.firstPlayedAt = now();
    }
  }

  std::string text() const {
    std::string joined;
    for (const std::string& line : log.lines()) {
      joined += line + "\n";
    }
    return joined;
  }
  std::string summary() const {
    const Lines lines = log.linesStartingWith("ATVV AUDIO diagnostic");
    for (const std::string& line : lines) {
      if (line.find(" phase=completed ") != std::string::npos) {
        return line;
      }
    }
    return {};
  }
  // The value of the first field of that name ("<absent>" without one).
  static std::string field(const std::string& line, const std::string& name) {
    const std::string key = " " + name + "=";
    const std::size_t found = (" " + line).find(key);
    if (found == std::string::npos) {
      return "<absent>";
    }
    const std::size_t begin = found + key.size() - 1;
    return line.substr(begin, line.find(' ', begin) - begin);
  }

  lumaro::VirtualMainQueue queue;
  lumaro::ScopedLogCapture log;
  std::shared_ptr<RoadReadingsStandIn> road = std::make_shared<RoadReadingsStandIn>();
  std::shared_ptr<ATVVAudioDiagnostics> diagnostics;
};

std::string goldenPath(const char* name) {
  return std::string("tests/Kestrune/bluetooth_bridge/golden/") + name + ".golden";
}

TEST_F(ATVVAudioDiagnosticsTest, aStreamThatPlaysOutIsSummarisedAsNormalOnceTheOutputIsDone) {
  installCoordinator();
  road->keys.down = now() - 200ms;
  diagnostics->start(kFrameSamples, ATVVStreamOrigin::hostRequested);
  diagnostics->control(Control::start, now());
  // The voice key's press fails once, then goes through: one line, the later result kept.
  diagnostics->softwareKey(ATVVKeyEdge::down, "hold", ATVVSoftwareKeyResult::eventSubmitFailed);
  diagnostics->softwareKey(ATVVKeyEdge::down, "hold", ATVVSoftwareKeyResult::eventSubmitted);
  for (int i = 0; i < 150; ++i) {  // 2.25 s of voice, a notification every 15 ms
    notification();
    advance(15ms);
    if (i % 20 == 19) {
      playOut();
    }
  }
  diagnostics->control(Control::stop, now());
  road->keys.up = now();
  diagnostics->softwareKey(ATVVKeyEdge::up, "hold", ATVVSoftwareKeyResult::eventSubmitted);
  diagnostics->stop(ATVVStopReason::remoteStop);
  // The output still plays the tail: the summary waits for it.
  advance(400ms);
  EXPECT_EQ(summary(), "");
  advance(200ms);
  playOut();
  advance(500ms);
  const std::string line = summary();
  EXPECT_EQ(field(line, "completion"), "normal");
  EXPECT_EQ(field(line, "observed_result"), "received_audio_playback_observed");
  EXPECT_TRUE(diagnostics->isFinalized());
  lumaro::test::expectMatchesGoldenFile(goldenPath("StreamDiagnosticsNormal"), text());
}

TEST_F(ATVVAudioDiagnosticsTest, notificationsWithoutAStartEndAsNoSessionAfter10Seconds) {
  for (int i = 0; i < 3; ++i) {
    diagnostics->receive(kFrameBytes, kFrameBytes, now());
    diagnostics->reject(Drop::notReady, 0, std::nullopt);
    diagnostics->handlerFinished(now());
    advance(250ms);
  }
  advance(9s);
  EXPECT_FALSE(diagnostics->stoppedAt());
  advance(1s);  // 10 s after the first notification
  ASSERT_TRUE(diagnostics->stoppedAt());
  advance(350ms);
  const std::string line = summary();
  EXPECT_EQ(field(line, "completion"), "no_session");
  EXPECT_EQ(field(line, "observed_result"), "no_pcm");
  EXPECT_EQ(field(line, "reason"), "no_stream_start");
  lumaro::test::expectMatchesGoldenFile(goldenPath("StreamDiagnosticsNoSession"), text());
}

TEST_F(ATVVAudioDiagnosticsTest, aStreamCutShortIsForcedAndKeepsItsFirstErrorAndControlTail) {
  installCoordinator();
  diagnostics->start(kFrameSamples, ATVVStreamOrigin::remoteInitiated);
  diagnostics->start(kFrameSamples,
                     ATVVStreamOrigin::remoteInitiated);  // counts as a duplicate only
  for (int i = 0; i < 10; ++i) {
    diagnostics->control(i % 2 ? Control::sync : Control::start, now());
  }
  notification(2);
  advance(250ms);  // a 250 ms gap: every gap bucket
  notification();
  diagnostics->receive(50, kFrameBytes, now());  // not a whole frame
  diagnostics->reject(Drop::callbackError, 0, "error_domain=CBATTErrorDomain error_code=14");
  diagnostics->handlerFinished(now());
  diagnostics->receive(0, kFrameBytes, now());  // empty: never "not a frame multiple"
  diagnostics->reject(Drop::missingValue, 0, "error_domain=CBErrorDomain error_code=7");
  diagnostics->handlerFinished(now());
  diagnostics->bufferLost(480, ATVVBufferStage::command, ATVVBufferLossReason::overflow,
                          std::nullopt);
  diagnostics->bufferLost(0, ATVVBufferStage::configuration, ATVVBufferLossReason::cancelled,
                          "ignored");
  advance(100ms);
  diagnostics->stop(ATVVStopReason::sessionReset);
  diagnostics->stop(ATVVStopReason::remoteStop);  // the first stop wins
  advance(350ms);
  const std::string line = summary();
  EXPECT_EQ(field(line, "completion"), "forced");
  EXPECT_EQ(field(line, "observed_result"), "local_delivery_failed");
  EXPECT_EQ(field(line, "control_events"), "10");
  EXPECT_EQ(field(line, "gaps_ge_250ms"), "1");
  EXPECT_EQ(field(line, "error_domain"), "CBATTErrorDomain");
  lumaro::test::expectMatchesGoldenFile(goldenPath("StreamDiagnosticsForced"), text());
}

TEST_F(ATVVAudioDiagnosticsTest, theWaitForPlaybackEndsTenSecondsAfterTheStop) {
  installCoordinator();
  diagnostics->start(kFrameSamples, ATVVStreamOrigin::hostRequested);
  notification(4);
  diagnostics->stop(ATVVStopReason::remoteStop);
  advance(9900ms);
  EXPECT_EQ(summary(), "");
  advance(500ms);  // the first attempt at or past 10 s writes what it knows
  const std::string line = summary();
  EXPECT_EQ(field(line, "completion"), "unknown");
  EXPECT_EQ(field(line, "observed_result"), "output_unknown");
  EXPECT_EQ(field(line, "observation_ms"), "10350");
  EXPECT_EQ(field(line, "pending_samples"), "960");
}

TEST_F(ATVVAudioDiagnosticsTest, aStreamOtherThanARemoteStopIsSummarisedAtOnce) {
  installCoordinator();
  diagnostics->start(kFrameSamples, ATVVStreamOrigin::hostRequested);
  notification(4);
  diagnostics->stop(ATVVStopReason::startRejected);
  advance(350ms);
  EXPECT_EQ(field(summary(), "completion"), "forced");
  EXPECT_EQ(field(summary(), "observed_result"), "output_unknown");
}

// The road keeps its readings; a stream summarised after the road has gone reads neither the
// output nor the voice key, as a stream without readings.
TEST_F(ATVVAudioDiagnosticsTest, aStreamWhoseRoadHasGoneReadsNothing) {
  installCoordinator();
  diagnostics->start(kFrameSamples, ATVVStreamOrigin::hostRequested);
  road->keys.down = now();
  notification(4);
  ASSERT_TRUE(diagnostics->playback());
  EXPECT_EQ(diagnostics->voiceKeyEdges().down, now());
  road.reset();
  EXPECT_FALSE(diagnostics->playback());
  EXPECT_FALSE(diagnostics->voiceKeyEdges().down);
  diagnostics->stop(ATVVStopReason::remoteStop);
  advance(10s + 350ms);
  EXPECT_EQ(field(summary(), "observed_result"), "output_unknown");
}

// The probes are the object's own timers: a stopped stream or a dropped object leaves none
// queued. The start check and the summary keep an object its owner let go of until they have run.
TEST_F(ATVVAudioDiagnosticsTest, probesEndWithTheStreamWhileTheSummaryOutlivesItsOwner) {
  diagnostics->start(kFrameSamples, ATVVStreamOrigin::hostRequested);
  notification();
  advance(3s);
  EXPECT_EQ(queue.pendingCount(), 3u);  // the two probes and the start check
  diagnostics->stop(ATVVStopReason::sessionReset);
  diagnostics.reset();
  EXPECT_EQ(queue.pendingCount(), 2u);  // the start check and the summary
  advance(350ms);
  EXPECT_EQ(field(summary(), "reason"), "session_reset");

  auto dropped = ATVVAudioDiagnostics::make(kOperation + 1, queue);
  dropped->start(kFrameSamples, ATVVStreamOrigin::hostRequested);
  dropped.reset();
  log.clear();
  EXPECT_EQ(queue.pendingCount(), 1u);  // the first stream's start check
  advance(20s);
  EXPECT_EQ(log.lines(), Lines{});

  auto neverStarted = ATVVAudioDiagnostics::make(kOperation + 2, queue);
  neverStarted->receive(kFrameBytes, kFrameBytes, now());
  neverStarted.reset();
  advance(10s + 350ms);
  EXPECT_EQ(field(summary(), "reason"), "no_stream_start");
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(ATVVAudioDiagnosticsTest, progressIsLoggedEveryTenSecondsAtMostTwelveTimes) {
  diagnostics->start(kFrameSamples, ATVVStreamOrigin::implicitAudio);
  for (int i = 0; i < 300; ++i) {  // 150 s, a notification every half second
    notification();
    advance(500ms);
  }
  const Lines progress =
      log.linesStartingWith("ATVV AUDIO diagnostic operation_id=7 phase=progress");
  ASSERT_EQ(progress.size(), 12u);
  // 21 frames of 240 samples in the first 10 s (both ends included): 315 ms of 10 000.
  EXPECT_EQ(field(progress[0], "interval_coverage_pct"), "3.1");
  diagnostics->stop(ATVVStopReason::remoteStop);
  advance(350ms);
  EXPECT_EQ(field(summary(), "progress_lines"), "12");
}

TEST_F(ATVVAudioDiagnosticsTest, theTimelineKeepsTheFirstThreeTheLastEightAndTheThreeThinnest) {
  diagnostics->start(kFrameSamples, ATVVStreamOrigin::hostRequested);
  // Twenty-odd seconds of notifications every 100 ms; seconds 4, 7 and 10 carry none.
  for (int tenth = 0; tenth < 205; ++tenth) {
    const int second = tenth / 10;
    if (second == 4 || second == 7 || second == 10) {
      diagnostics->receive(0, kFrameBytes, now());
      diagnostics->handlerFinished(now());
    } else {
      notification();
    }
    advance(100ms);
  }
  diagnostics->stop(ATVVStopReason::remoteStop);
  advance(350ms);
  const std::string line = summary();
  const int count = std::stoi(field(line, "timeline_windows"));
  ASSERT_GE(count, 19);
  std::set<int> listed;
  int empty = 0;
  const std::string windows = field(line, "windows");
  for (std::size_t begin = 0; begin < windows.size();) {
    const std::size_t end = std::min(windows.find(';', begin), windows.size());
    const std::string window = windows.substr(begin, end - begin);
    listed.insert(std::stoi(window));
    // index,start,end,rx,accepted,pcm,...
    std::size_t comma = 0;
    for (int i = 0; i < 5; ++i) {
      comma = window.find(',', comma) + 1;
    }
    empty += std::stoi(window.substr(comma)) == 0 ? 1 : 0;
    begin = end + 1;
  }
  std::set<int> expected = {0, 1, 2};
  for (int i = count - 8; i < count; ++i) {
    expected.insert(i);
  }
  for (int index : expected) {
    EXPECT_TRUE(listed.contains(index)) << index;
  }
  // The three silent seconds are the thinnest windows, listed whatever their place.
  EXPECT_EQ(listed.size(), expected.size() + 3) << windows;
  EXPECT_EQ(empty, 3) << windows;
  EXPECT_EQ(field(line, "timeline_omitted"), std::to_string(count - listed.size()));
}

TEST(ATVVAudioDiagnosticsVocabulary, RawValueTablesAreSound) {
  lumaro::test::expectSoundRawValueTable<Drop>();
  lumaro::test::expectSoundRawValueTable<Control>();
  lumaro::test::expectSoundRawValueTable<ATVVStreamOrigin>();
  lumaro::test::expectSoundRawValueTable<ATVVStopReason>();
  lumaro::test::expectSoundRawValueTable<ATVVStartRejection>();
  lumaro::test::expectSoundRawValueTable<ATVVBufferStage>();
  lumaro::test::expectSoundRawValueTable<ATVVBufferLossReason>();
  lumaro::test::expectSoundRawValueTable<ATVVKeyEdge>();
  lumaro::test::expectSoundRawValueTable<ATVVSoftwareKeyResult>();
  lumaro::test::expectSoundRawValueTable<ATVVStreamCompletion>();
  lumaro::test::expectSoundRawValueTable<ATVVObservedResult>();
}

TEST(ATVVAudioDiagnosticsVocabulary, LoggedRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  lumaro::test::expectMatchesGoldenFile(
      goldenPath("LoggedRawValues"),
      rawValueLines<Drop>("ATVVAudioDiagnostics.Drop") +
          rawValueLines<Control>("ATVVAudioDiagnostics.Control") +
          rawValueLines<ATVVStreamOrigin>("ATVVStreamOrigin") +
          rawValueLines<ATVVStopReason>("ATVVStopReason") +
          rawValueLines<ATVVStartRejection>("ATVVStartRejection") +
          rawValueLines<ATVVBufferStage>("ATVVBufferStage") +
          rawValueLines<ATVVBufferLossReason>("ATVVBufferLossReason") +
          rawValueLines<ATVVKeyEdge>("ATVVKeyEdge") +
          rawValueLines<ATVVSoftwareKeyResult>("ATVVSoftwareKeyResult") +
          rawValueLines<ATVVStreamCompletion>("ATVVStreamCompletion") +
          rawValueLines<ATVVObservedResult>("ATVVObservedResult"));
}

}  // namespace
}  // namespace kestrune
