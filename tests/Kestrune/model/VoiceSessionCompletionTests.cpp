// The judgement of a finished voice session: which counters win, the order of the failure
// reasons, the normal stop reasons, and what the coordinator records of it.

#include "Kestrune/model/VoiceSessionCompletion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

constexpr lumaro::Date kNow{800000000.0};

// A delivery whose output scheduled and played the samples since a start at non-zero counters.
VoiceAudioDeliveryDiagnostic deliveredOutput(std::int64_t received, std::int64_t scheduled,
                                             std::int64_t played, std::int64_t pending = 0) {
  VoiceAudioDeliveryDiagnostic delivery;
  delivery.receivedSamples = received;
  delivery.countersAtStart = {.scheduledSamples = 4000, .playedSamples = 4000};
  delivery.outputAtObservation.counters = {.scheduledSamples = 4000 + scheduled,
                                           .playedSamples = 4000 + played};
  delivery.outputAtObservation.pendingSamples = pending;
  return delivery;
}

VoiceSessionCompletion phoneSession(std::int64_t received, std::string stopReason = "voice_stop") {
  return {.operationID = "op1234",
          .source = "iphone",
          .startedAt = kNow.addingSeconds(-1.25),
          .receivedSamples = received,
          .stopReason = std::move(stopReason)};
}

TEST(VoiceSessionCompletionTest, JudgesTheSessionFirstFailureFirst) {
  struct Case {
    const char* name;
    VoiceSessionCompletion session;
    VoiceAudioDeliveryDiagnostic delivery;
    std::string phase;
    std::string reason;
  };
  auto refused = deliveredOutput(16000, 16000, 16000);
  refused.enqueueFailures = 1;
  auto interrupted = deliveredOutput(16000, 16000, 16000);
  interrupted.outputAtObservation.counters.interruptedSamples = 320;
  auto callerFailure = phoneSession(16000);
  callerFailure.failureCount = 2;
  const Case cases[] = {
      {"nothing received", phoneSession(0), deliveredOutput(0, 0, 0), "failed", "no_samples"},
      {"caller counted failures", callerFailure, deliveredOutput(16000, 16000, 16000), "failed",
       "audio_enqueue_failed"},
      {"output refused a batch", phoneSession(16000), refused, "failed", "audio_enqueue_failed"},
      {"playback cut off", phoneSession(16000), interrupted, "failed", "playback_interrupted"},
      {"played short", phoneSession(16000), deliveredOutput(16000, 16000, 15680), "failed",
       "audio_incomplete"},
      {"scheduled short", phoneSession(16000), deliveredOutput(16000, 15999, 15999), "failed",
       "audio_incomplete"},
      {"still pending", phoneSession(16000), deliveredOutput(16000, 16000, 16000, 1), "failed",
       "audio_incomplete"},
      {"only the record received", phoneSession(0), deliveredOutput(16000, 16000, 16000),
       "completed", "voice_stop"},
      {"normal stop", phoneSession(16000, "hold_release"), deliveredOutput(16000, 16000, 16000),
       "completed", "hold_release"},
      {"other stop", phoneSession(16000, "foo"), deliveredOutput(16000, 16000, 16000), "completed",
       "session_stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto request = voiceSessionCompletionEvent(c.session, c.delivery, kNow);
    EXPECT_EQ(request.phase, c.phase);
    EXPECT_EQ(request.result, c.phase == "failed" ? "failed" : "passed");
    EXPECT_EQ(request.reason, c.reason);
    EXPECT_EQ(request.component, "voice");
    EXPECT_EQ(request.action, "session");
  }
}

TEST(VoiceSessionCompletionTest, ReportsTheLargerCountsAndGrowthSinceTheStart) {
  auto delivery = deliveredOutput(16000, 16000, 15680, 320);
  delivery.enqueueFailures = 1;
  auto session = phoneSession(12000);
  session.failureCount = 3;
  const auto request = voiceSessionCompletionEvent(session, delivery, kNow);
  EXPECT_EQ(request.operationID, "op1234");
  EXPECT_EQ(request.source, "iphone");
  EXPECT_EQ(request.receivedSamples, 16000);
  EXPECT_EQ(request.failureCount, 3);
  EXPECT_EQ(request.scheduledSamples, 16000);
  EXPECT_EQ(request.playedSamples, 15680);
  EXPECT_EQ(request.interruptedSamples, 0);
  EXPECT_EQ(request.pendingSamples, 320);
  EXPECT_EQ(request.elapsedMS, 1250);
}

TEST(VoiceSessionCompletionTest, CountsAResetOutputAsNothingPlayed) {
  VoiceAudioDeliveryDiagnostic delivery;
  delivery.countersAtStart = {
      .scheduledSamples = 9000, .playedSamples = 9000, .interruptedSamples = 500};
  delivery.outputAtObservation.counters = {
      .scheduledSamples = 100, .playedSamples = 100, .interruptedSamples = 0};
  const auto request = voiceSessionCompletionEvent(phoneSession(16000), delivery, kNow);
  EXPECT_EQ(request.scheduledSamples, 0);
  EXPECT_EQ(request.playedSamples, 0);
  EXPECT_EQ(request.interruptedSamples, 0);
  EXPECT_EQ(request.reason, "audio_incomplete");
}

TEST(VoiceSessionCompletionTest, LeavesOutTheElapsedTimeWithoutAStart) {
  auto session = phoneSession(16000);
  session.startedAt.reset();
  EXPECT_EQ(
      voiceSessionCompletionEvent(session, deliveredOutput(16000, 16000, 16000), kNow).elapsedMS,
      std::nullopt);
  // A start in the future (the wall clock moved back) is no negative time.
  session.startedAt = kNow.addingSeconds(3);
  EXPECT_EQ(
      voiceSessionCompletionEvent(session, deliveredOutput(16000, 16000, 16000), kNow).elapsedMS,
      0);
}

TEST(VoiceSessionCompletionTest, TheCoordinatorRecordsAValidSessionAndDropsAnUnsafeIdentifier) {
  test::BridgeAppModelTestbed testbed;
  testbed.makeModel();
  auto peer = testbed.peer();
  peer.voiceKey().voiceAudioDeliveryDiagnostic = deliveredOutput(16000, 16000, 16000);
  peer.recordVoiceSessionCompletion("op with space", "iphone", std::nullopt, std::nullopt, 16000, 0,
                                    "voice_stop");
  EXPECT_TRUE(testbed.publicEvents("voice").empty());

  peer.recordVoiceSessionCompletion("opvoice1", "iphone", std::nullopt, std::nullopt, 16000, 0,
                                    "hold_release");
  const auto events = testbed.publicEvents("voice");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("opvoice1"), std::string::npos);
  EXPECT_NE(events[0].find("hold_release"), std::string::npos);
  EXPECT_EQ(events[0].find("elapsed"), std::string::npos);
}

}  // namespace
}  // namespace kestrune
