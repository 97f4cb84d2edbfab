// The voice road alone over a fake of its port: a start that waits for the output and the audio
// it holds meanwhile, one companion voice at a time, the voice key's mapping it publishes, and
// its part of the coordinator's stop.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/VoiceRoadTestbed.h"

namespace kestrune {
namespace {

using lumaro_mac_remote_core::RemoteVoiceStartResult;
using Lines = std::vector<std::string>;

class VoiceRoadRoleTest : public ::testing::Test {
 protected:
  VoiceRoadRoleTest() { bed.accessibility().setTrusted(true); }

  VoiceRoad& road() { return voice.road(); }
  test::RecordingVoiceRoadPort& port() { return voice.port(); }
  BridgeAppModelPublished& published() { return voice.published(); }

  test::BridgeAppModelTestbed bed;
  test::VoiceRoadTestbed voice{bed};
  lumaro::ScopedLogCapture log;
};

TEST_F(VoiceRoadRoleTest, AStartWaitsForTheOutputAndPlaysWhatItHeldOnceConfigured) {
  std::vector<RemoteVoiceStartResult> answers;
  road().requestPhoneVoiceStart(MobileVoiceSource::macMicrophone,
                                [&](RemoteVoiceStartResult r) { answers.push_back(r); });
  // Answered at once; the output's configuration is asked of the audio path.
  EXPECT_EQ(answers, std::vector{RemoteVoiceStartResult::started});
  ASSERT_EQ(port().pendingOutputConfigurations.size(), 1U);
  EXPECT_TRUE(road().macMicrophoneVoiceActive());
  EXPECT_TRUE(road().startOrStopPending());
  EXPECT_TRUE(published().isStreaming.get());
  EXPECT_EQ(published().activeVoiceSource.get(), UsageEventSource::unknown);

  road().receivePhoneAudio(std::vector<std::int16_t>(100, 3), MobileVoiceSource::macMicrophone);
  road().receivePhoneAudio(std::vector<std::int16_t>(60, -3), MobileVoiceSource::macMicrophone);
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE audio buffered"),
            (Lines{"MOBILE VOICE audio buffered_during_configuration source=mac_microphone "
                   "samples=100 total=100",
                   "MOBILE VOICE audio buffered_during_configuration source=mac_microphone "
                   "samples=60 total=160"}));

  port().pendingOutputConfigurations.front()(true);
  EXPECT_FALSE(road().startOrStopPending());
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE flush_after_configuration"),
            Lines{"MOBILE VOICE flush_after_configuration source=mac_microphone samples=160"});
  // A second answer for the same start finds nothing waiting.
  port().pendingOutputConfigurations.front()(true);
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE flush_after_configuration").size(), 1U);
}

TEST_F(VoiceRoadRoleTest, OneCompanionVoiceRunsAtATime) {
  EXPECT_EQ(road().startPhoneVoice(MobileVoiceSource::web), RemoteVoiceStartResult::started);
  EXPECT_TRUE(road().mobileVoiceActive());
  EXPECT_TRUE(road().voiceKeyHeld()) << "the web remote's voice presses the voice key";
  EXPECT_FALSE(road().nearbyVoiceActive());
  EXPECT_EQ(road().startPhoneVoice(MobileVoiceSource::nearbyPhone), RemoteVoiceStartResult::busy);
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE start_rejected"),
            Lines{"MOBILE VOICE start_rejected reason=busy requested=iphone active=web"});
  EXPECT_TRUE(road().voiceActivity().mobileVoiceActive);
  EXPECT_FALSE(road().voiceActivity().bluetoothVoiceActive);
}

TEST_F(VoiceRoadRoleTest, AVoiceKeyThatCannotBePressedRefusesTheStartAndLetsTheOutputGo) {
  bed.accessibility().setTrusted(false);
  EXPECT_EQ(road().startPhoneVoice(MobileVoiceSource::web), RemoteVoiceStartResult::unavailable);
  EXPECT_FALSE(road().mobileVoiceActive());
  EXPECT_FALSE(road().voiceKeyHeld());
  EXPECT_FALSE(published().isStreaming.get());
  EXPECT_EQ(port().calls.back(),
            "releaseVirtualAudioOutputIfUnused mobile_voice_function_key_failed");
}

TEST_F(VoiceRoadRoleTest, ItPublishesTheVoiceKeysMappingInTheChosenMode) {
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::rightCommand;
  road().showVoiceKeyMapping(true);
  EXPECT_TRUE(published().isVoiceTriggerEnabled.get());
  EXPECT_EQ(published().voiceShortcutStatus.get().key, "voice_button.status.right_command_enabled");
  road().showVoiceKeyMapping(false);
  EXPECT_FALSE(published().isVoiceTriggerEnabled.get());
  EXPECT_EQ(published().voiceShortcutStatus.get().key, "voice_button.status.waiting");
}

TEST_F(VoiceRoadRoleTest, TheStopEndsAWaitingCompanionStartAndForgetsItsAudio) {
  road().requestPhoneVoiceStart(MobileVoiceSource::macMicrophone, [](RemoteVoiceStartResult) {});
  road().receivePhoneAudio(std::vector<std::int16_t>(100, 3), MobileVoiceSource::macMicrophone);
  road().endCompanionVoiceForStop();
  EXPECT_FALSE(road().mobileVoiceActive());
  EXPECT_FALSE(road().startOrStopPending());
  EXPECT_FALSE(road().activeMobileVoiceOperationID().has_value());
  // The configuration the stopped start waited for plays nothing.
  port().pendingOutputConfigurations.front()(true);
  EXPECT_TRUE(log.linesStartingWith("MOBILE VOICE flush_after_configuration").empty());
}

}  // namespace
}  // namespace kestrune
