// The coordinator letting go of the voice key it holds in software on the simulated host: what
// it answers for each state of the latch, the flags-changed release it posts with and without
// accessibility trust, the input-source session it ends, the waiting press it cancels without
// posting, and the status it shows.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Foundation/Log.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/events/InputEvent.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using VoiceKeyOwner = VoiceFunctionKeyLatch::Owner;

class BridgeAppModelVoiceKeyReleaseTest : public ::testing::Test {
 protected:
  BridgeAppModelVoiceKeyReleaseTest() { testbed.makeModel(); }

  VoiceKeySessionState& voiceKey() { return peer().voiceKey(); }
  const BridgeAppModelPublished& published() { return testbed.model().published(); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  VoiceRoad& voiceRoad() { return testbed.roles().voiceRoad; }
  bool release() { return voiceRoad().releaseVoiceKeyIfNeeded(nullptr); }
  // The key held in software as a web remote's voice presses it; what the press posted and
  // logged is left out of what the case looks at.
  void holdKey(VoiceKeyMode mode) {
    testbed.settings().voiceAudio().voiceKeyMode = mode;
    testbed.accessibility().setTrusted(true);
    ASSERT_EQ(voiceRoad().startPhoneVoice(MobileVoiceSource::web),
              lumaro_mac_remote_core::RemoteVoiceStartResult::started);
    ASSERT_EQ(voiceKey().heldVoiceKeyMode, mode);
    log.clear();
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelVoiceKeyReleaseTest, AnEmptyLatchClearsBothModesAndTheCommandAudio) {
  voiceKey().heldVoiceKeyMode = VoiceKeyMode::leftCommand;
  voiceKey().pendingVoiceKeyMode = VoiceKeyMode::rightCommand;
  peer().preroll().arm(VoicePreroll::Road::voiceKey);
  peer().preroll().hold(VoicePreroll::Road::voiceKey, std::vector<std::int16_t>{1, 2, 3});

  EXPECT_TRUE(release());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, std::nullopt);
  EXPECT_EQ(voiceKey().pendingVoiceKeyMode, std::nullopt);
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::voiceKey));
  EXPECT_EQ(peer().preroll().heldSampleCount(VoicePreroll::Road::voiceKey), 0U);
  EXPECT_TRUE(testbed.inputEvents().posts().empty());
}

TEST_F(BridgeAppModelVoiceKeyReleaseTest, OwnersWithoutAHeldOrWaitingKeyChangeNothing) {
  voiceKey().voiceKeyLatch.owners.insert(VoiceKeyOwner::chromecast);
  const bool triggerEnabled = published().isVoiceTriggerEnabled.get();

  EXPECT_FALSE(release());
  EXPECT_EQ(voiceKey().voiceKeyLatch.owners.size(), 1U);
  EXPECT_EQ(published().isVoiceTriggerEnabled.get(), triggerEnabled);
  EXPECT_TRUE(testbed.inputEvents().posts().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(BridgeAppModelVoiceKeyReleaseTest, AWaitingPressIsCancelledWithoutAnyEvent) {
  voiceKey().voiceKeyLatch.owners.insert(VoiceKeyOwner::mobile);
  voiceKey().pendingVoiceKeyMode = VoiceKeyMode::leftOption;
  const LocalizedMessage status = published().voiceShortcutStatus.get();

  EXPECT_TRUE(release());
  EXPECT_FALSE(voiceRoad().voiceKeyHeld());
  EXPECT_EQ(voiceKey().pendingVoiceKeyMode, std::nullopt);
  EXPECT_TRUE(published().isVoiceTriggerEnabled.get());
  EXPECT_EQ(published().voiceShortcutStatus.get(), status);
  EXPECT_TRUE(testbed.inputEvents().posts().empty());
  EXPECT_EQ(log.linesStartingWith("VOICE KEY"),
            std::vector<std::string>{"VOICE KEY pending_down_cancelled reason=forced_release"});
}

TEST_F(BridgeAppModelVoiceKeyReleaseTest, AHeldKeyIsReleasedAsAFlagsChangeWithNoFlags) {
  struct Case {
    VoiceKeyMode mode;
    bool trusted;
    std::uint16_t keyCode;
    const char* logLine;
    const char* statusKey;
  };
  const Case cases[] = {
      {VoiceKeyMode::leftOption, true, 58,
       "VOICE KEY mode=left_option edge=up result=event_submitted target_response=unknown",
       "voice_button.status.left_option_release"},
      {VoiceKeyMode::function, true, 63,
       "VOICE KEY mode=fn edge=up result=event_submitted target_response=unknown",
       "voice_button.status.fn_release"},
      {VoiceKeyMode::rightCommand, false, 54,
       "VOICE KEY mode=right_command edge=up result=event_submitted target_response=unknown "
       "forced_after_permission_change=true",
       "voice_button.status.right_command_release"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logLine);
    testbed.makeModel();
    holdKey(c.mode);
    testbed.accessibility().setTrusted(c.trusted);
    const auto postsBefore = testbed.inputEvents().posts().size();
    lumaro::ScopedLogCapture capture;
    // Only a voice key other than Fn opens the explicit input-source session.
    voiceRoad().preferredInputSourceMonitor().setExplicitVoiceSessionActivationPending(true);

    EXPECT_TRUE(release());
    EXPECT_EQ(voiceRoad().preferredInputSourceMonitor().explicitVoiceSessionActivationPending(),
              c.mode == VoiceKeyMode::function);
    const auto posts = testbed.inputEvents().posts();
    ASSERT_EQ(posts.size(), postsBefore + 1);
    const auto& event = posts.back().event;
    EXPECT_EQ(event.type, lumaro::platform::EventType::flagsChanged);
    EXPECT_EQ(event.flags, 0U);
    EXPECT_EQ(event.keyCode(), c.keyCode);
    EXPECT_FALSE(voiceRoad().voiceKeyHeld());
    EXPECT_EQ(voiceKey().heldVoiceKeyMode, std::nullopt);
    EXPECT_TRUE(published().isVoiceTriggerEnabled.get());
    EXPECT_EQ(published().voiceShortcutStatus.get().key, c.statusKey);
    EXPECT_EQ(capture.linesStartingWith("VOICE KEY"), std::vector<std::string>{c.logLine});
  }
}

TEST_F(BridgeAppModelVoiceKeyReleaseTest, AReleaseThatCannotBeMadeKeepsTheKeyHeldForTheNextCall) {
  holdKey(VoiceKeyMode::leftCommand);
  testbed.inputEvents().failSourceCreation(true);

  EXPECT_FALSE(release());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::leftCommand);
  EXPECT_EQ(voiceKey().voiceKeyLatch.owners.size(), 1U);
  EXPECT_TRUE(log.linesStartingWith("VOICE KEY").empty());

  testbed.inputEvents().failSourceCreation(false);
  EXPECT_TRUE(release());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, std::nullopt);
}

}  // namespace
}  // namespace kestrune
