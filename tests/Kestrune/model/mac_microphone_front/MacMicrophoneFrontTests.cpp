// The Mac-microphone front alone over a fake of its port: the busy test it asks of the other
// roles, the drain that answers every waiter once, the stop of a session armed with another key
// or gesture, and the capture's start through the voice road.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/MacMicrophoneFrontTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;

class MacMicrophoneFrontTest : public ::testing::Test {
 protected:
  MacMicrophoneFrontTest() { microphone.make(); }

  MacMicrophoneFront& front() { return microphone.front(); }
  test::RecordingMacMicrophoneFrontPort& port() { return microphone.port(); }
  // A chosen input the audio path lists.
  void chooseInput() {
    bed.settings().voiceAudio().macMicrophoneInputUID = std::string("built-in-microphone");
    microphone.published().macMicrophoneDevices = std::vector<AudioDeviceInfo>{
        AudioDeviceInfo{.uid = "built-in-microphone", .name = "Built-in Microphone"}};
  }

  test::BridgeAppModelTestbed bed;
  test::MacMicrophoneFrontTestbed microphone{bed};
};

TEST_F(MacMicrophoneFrontTest, TheOtherRolesAndTheVoiceRoadMakeItBusy) {
  EXPECT_FALSE(front().busy());
  port().isOtherVoiceBusy = true;
  EXPECT_TRUE(front().busy());
  port().isOtherVoiceBusy = false;
  port().isSystemSuspended = true;
  EXPECT_TRUE(front().busy());
  port().isSystemSuspended = false;
  microphone.published().isStreaming = true;
  EXPECT_TRUE(front().busy());
  microphone.published().isStreaming = false;
  microphone.published().isPlayingTestTone = true;
  EXPECT_TRUE(front().busy());

  // A busy road refuses the switch.
  MacMicrophoneSessionController& session = front().session();
  session.toggle(MacMicrophoneEntry::statusMenu);
  bed.mainQueue().runDue();
  EXPECT_EQ(session.state(), MacMicrophoneSessionState::failed(MacMicrophoneFailure::busy));
  EXPECT_EQ(microphone.published().macMicrophoneState.get(), session.state());
}

TEST_F(MacMicrophoneFrontTest, EveryDrainIsAnsweredOnce) {
  std::vector<bool> answers;
  front().drain([&](bool drained) { answers.push_back(drained); });
  EXPECT_EQ(answers, std::vector<bool>{true}) << "no voice of its own: drained at once";
  EXPECT_TRUE(port().calls.empty());

  port().isVoiceActive = true;
  std::vector<bool> first;
  std::vector<bool> second;
  front().drain([&](bool drained) { first.push_back(drained); });
  front().drain([&](bool drained) { second.push_back(drained); });
  EXPECT_EQ(first, std::vector<bool>{true});
  EXPECT_TRUE(front().drainPending());
  EXPECT_EQ(port().calls, (Lines{"stopVoice", "stopVoice"}));
  front().voiceDrained(false);
  front().voiceDrained(true);
  EXPECT_EQ(second, std::vector<bool>{false});
  EXPECT_FALSE(front().drainPending());
}

TEST_F(MacMicrophoneFrontTest, ANewVoiceKeyStopsTheSessionArmedWithTheOldOne) {
  chooseInput();
  front().toggle(MacMicrophoneEntry::statusMenu);
  ASSERT_TRUE(microphone.published().macMicrophoneEnabled.get());
  ASSERT_EQ(front().monitoredMode(), VoiceKeyMode::function);

  front().voiceKeySettingsWillApply();
  EXPECT_TRUE(microphone.published().macMicrophoneEnabled.get()) << "the same key";

  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftOption;
  front().voiceKeySettingsWillApply();
  EXPECT_FALSE(microphone.published().macMicrophoneEnabled.get());
}

TEST_F(MacMicrophoneFrontTest, ACaptureStartsTheVoiceRoadFirst) {
  chooseInput();
  port().voiceStarts = false;
  std::vector<std::optional<MacMicrophoneFailure>> failures;
  front().startCapture([&](auto failure) { failures.push_back(failure); });
  EXPECT_EQ(failures, std::vector<std::optional<MacMicrophoneFailure>>{
                          MacMicrophoneFailure::inputUnavailable});
  EXPECT_EQ(port().calls, Lines{"startVoice"});
}

}  // namespace
}  // namespace kestrune
