// The coordinator's voice-input helpers on the simulated host and virtual time: the destination
// state it shows in tap mode, the software Fn key, the Fn-tap audio hand-off, drain and failure
// fallback, the interruption of companion voice, and what the tap session's operations answer
// once the coordinator is gone.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationWait.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "Platform/events/InputEvent.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

TEST(BridgeAppModelVoiceInputTest, helpersAreMadeOnFirstUseAndKept) {
  test::BridgeAppModelTestbed bed;
  bed.makeModel();
  EXPECT_EQ(&bed.roles().voiceRoad.preferredInputSourceMonitor(),
            &bed.roles().voiceRoad.preferredInputSourceMonitor());
  EXPECT_EQ(&bed.roles().voiceRoad.voiceInputDestinationCoordinator(),
            &bed.roles().voiceRoad.voiceInputDestinationCoordinator());
  EXPECT_EQ(&bed.roles().voiceRoad.voiceFnTapSession(), &bed.roles().voiceRoad.voiceFnTapSession());
  EXPECT_EQ(&bed.roles().voiceRoad.voiceTargetActivityMonitor(),
            &bed.roles().voiceRoad.voiceTargetActivityMonitor());
}

TEST(BridgeAppModelVoiceInputTest, destinationStatesShowOnlyInTapMode) {
  struct Case {
    VoiceInputDestinationState state;
    std::string_view key;
  };
  for (const Case& c :
       {Case{VoiceInputDestinationState::ready(), "voice_button.status.input_ready"},
        Case{VoiceInputDestinationState::waiting(), "voice_button.status.waiting_for_input"},
        Case{VoiceInputDestinationState::cancelled(VoiceInputDestinationCancellation::timedOut),
             "voice_button.status.input_unavailable"}}) {
    SCOPED_TRACE(std::string(c.key));
    test::BridgeAppModelTestbed bed;
    BridgeAppModel& model = bed.makeModel();
    const LocalizedMessage before = model.published().voiceShortcutStatus.get();
    bed.peer().handleVoiceInputDestinationState(c.state);
    EXPECT_EQ(model.published().voiceShortcutStatus.get(), before);
    bed.settings().voiceAudio().voiceFnTapModeEnabled = true;
    bed.peer().handleVoiceInputDestinationState(c.state);
    EXPECT_EQ(model.published().voiceShortcutStatus.get(),
              (LocalizedMessage{std::string(c.key), {}}));
  }
}

TEST(BridgeAppModelVoiceInputTest, theSoftwareFnKeyPostsFlagEdgesOnlyWhenTrusted) {
  test::BridgeAppModelTestbed bed;
  bed.makeModel();
  VoiceFnTapOperations& operations = bed.peer().voiceFnTapOperations();
  bed.accessibility().setTrusted(false);
  EXPECT_FALSE(operations.setFunctionKeyPressed(true));
  EXPECT_TRUE(bed.inputEvents().posts().empty());

  bed.accessibility().setTrusted(true);
  EXPECT_TRUE(operations.setFunctionKeyPressed(true));
  EXPECT_TRUE(operations.setFunctionKeyPressed(false));
  const auto posts = bed.inputEvents().posts();
  ASSERT_EQ(posts.size(), 2u);
  for (const auto& post : posts) {
    EXPECT_EQ(post.location, lumaro::platform::EventTapLocation::hid);
    EXPECT_EQ(post.event.type, lumaro::platform::EventType::flagsChanged);
    EXPECT_EQ(post.event.integerValue(lumaro::platform::EventField::keyboardKeycode), 63);
  }
  EXPECT_EQ(posts[0].event.flags, 0x800000u);
  EXPECT_EQ(posts[1].event.flags, 0u);
}

TEST(BridgeAppModelVoiceInputTest, aRefusedEnqueueCountsTheSessionOnlyWhenOneRuns) {
  for (const std::int64_t generation : {std::int64_t{0}, std::int64_t{3}}) {
    SCOPED_TRACE(generation);
    test::BridgeAppModelTestbed bed;
    bed.makeModel();
    auto peer = bed.peer();
    peer.voiceKey().voiceAudioDeliveryDiagnostic.generation = generation;
    // The output is not configured, so it refuses every batch.
    peer.voiceFnTapOperations().enqueueTapSessionAudio(std::vector<std::int16_t>(160, 1));
    EXPECT_EQ(peer.bluetooth().bluetoothVoiceEnqueueFailureCount, 1);
    EXPECT_EQ(peer.voiceKey().voiceAudioDeliveryDiagnostic.enqueueFailures, generation > 0 ? 1 : 0);
  }
}

TEST(BridgeAppModelVoiceInputTest, aFailedTapSwitchesTheTapModeOff) {
  test::BridgeAppModelTestbed bed;
  bed.settings().voiceAudio().voiceFnTapModeEnabled = true;
  bed.makeModel();
  auto peer = bed.peer();
  bed.roles().voiceRoad.voiceFnTapSession().setEnabled(true);
  lumaro::ScopedLogCapture log;
  peer.voiceFnTapOperations().tapSessionFailed(VoiceFnTapFailure::startTapFailed);
  EXPECT_EQ(
      log.linesStartingWith("VOICE FN TAP failed"),
      std::vector<std::string>{"VOICE FN TAP failed reason=start_tap_failed fallback=hardware_fn"});
  EXPECT_FALSE(bed.settings().voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_FALSE(bed.roles().voiceRoad.voiceFnTapSession().isEnabled());
}

TEST(BridgeAppModelVoiceInputTest, aDrainTheOutputCannotFinishIsForcedAfterItsLimit) {
  test::BridgeAppModelTestbed bed;
  bed.makeModel();
  bool configured = false;
  bed.roles().audioPath.output().configureAsync("Dunsalo2ch_UID",
                                                [&](bool ready) { configured = ready; });
  for (int round = 0; round < 4; ++round) {
    bed.workQueues().runDue();
    bed.mainQueue().runDue();
  }
  ASSERT_TRUE(configured);
  // What is queued never plays.
  bed.audioOutputEngines().stallPlayback(true);
  ASSERT_TRUE(bed.roles().audioPath.output().enqueue(std::vector<std::int16_t>(320, 1), 1));
  lumaro::ScopedLogCapture log;
  int completions = 0;
  bed.peer().voiceFnTapOperations().drainTapSessionAudio(7, [&] { ++completions; });
  bed.mainQueue().advance(std::chrono::milliseconds(749));
  bed.workQueues().runDue();
  bed.mainQueue().runDue();
  EXPECT_EQ(completions, 0);
  bed.mainQueue().advance(std::chrono::milliseconds(1));
  bed.workQueues().runDue();
  bed.mainQueue().runDue();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(log.linesStartingWith("VOICE FN TAP playback_stop"),
            std::vector<std::string>{
                "VOICE FN TAP playback_stop operation_id=7 phase=completed result=forced"});
}

TEST(BridgeAppModelVoiceInputTest, interruptionsStopOnlyCompanionVoice) {
  test::BridgeAppModelTestbed bed;
  bed.makeModel();
  auto peer = bed.peer();
  lumaro::ScopedLogCapture log;
  peer.handleVoiceTargetInterruption(VoiceTargetActivityInterruption::targetChanged);
  peer.companion().mobileVoiceLifecycle.activeSource = MobileVoiceSource::macMicrophone;
  peer.handleVoiceTargetInterruption(VoiceTargetActivityInterruption::targetChanged);
  EXPECT_TRUE(log.lines().empty());

  peer.companion().mobileVoiceLifecycle.activeSource = MobileVoiceSource::nearbyWatch;
  peer.handleVoiceTargetInterruption(VoiceTargetActivityInterruption::selectedTextDeleted);
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE target_interrupted"),
            std::vector<std::string>{
                "MOBILE VOICE target_interrupted source=watch reason=selected_text_deleted"});
  EXPECT_EQ(peer.companion().mobileVoiceLifecycle.activeSource, std::nullopt);
}

}  // namespace
}  // namespace kestrune
