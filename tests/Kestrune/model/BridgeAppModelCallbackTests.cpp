// The callbacks the coordinator installs when it is made: the Chromecast facade's events, the
// application switcher's lines and the hardware listener, what each does once the coordinator
// is gone, and the two capability queries of the settings views.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"
#include "Kestrune/model/AudioPathRecords.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Platform/audio/AudioHardware.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using lumaro::platform::AudioHardwareProperty;

TEST(BridgeAppModelCallbacksTest, declaredCapabilitiesAreLoggedOnlyWhenTheyChange) {
  test::BridgeAppModelTestbed bed;
  BridgeAppModel& model = bed.makeModel();
  lumaro::ScopedLogCapture log;
  auto declare = [&](ChromecastDeclaredCapabilities capabilities) {
    bed.chromecast().declaredCapabilitiesChanged().emit(capabilities);
  };
  declare(ChromecastDeclaredCapabilities::voiceStream |
          ChromecastDeclaredCapabilities::toggleVoice);
  declare(ChromecastDeclaredCapabilities::voiceStream |
          ChromecastDeclaredCapabilities::toggleVoice);
  EXPECT_EQ(model.published().chromecastDeclaredCapabilities.get(),
            ChromecastDeclaredCapabilities(18));
  declare(ChromecastDeclaredCapabilities());
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CAPABILITIES"),
            (std::vector<std::string>{"CHROMECAST CAPABILITIES declared=voice_stream+toggle_voice",
                                      "CHROMECAST CAPABILITIES declared=none"}));
}

TEST(BridgeAppModelCallbacksTest, switcherLinesBeforeAnyOperationCarryNoOperation) {
  test::BridgeAppModelTestbed bed;
  bed.makeModel();
  lumaro::ScopedLogCapture log;
  bed.roles().buttonRoad.appSwitcher().session().post(0x30, true, ModifierFlags(), "next");
  const auto lines = log.linesStartingWith("APPLE REMOTE APP SWITCHER EVENT ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("APPLE REMOTE APP SWITCHER EVENT operation_id=none role=next "
                           "key_code=48 edge=down",
                           0),
            0u);
}

TEST(BridgeAppModelCallbacksTest, theHCIChannelNeedsAStartedCoordinatorFirst) {
  test::BridgeAppModelTestbed bed;
  bed.settings().preferences().chromecastEnabled = true;
  bed.settings().preferences().customMappingEnabled = true;
  bed.makeModel();
  bed.chromecast().setHasK4HCICandidate(true);
  bed.chromecast().setSupportsHCIButtonChannel(true);
  EXPECT_FALSE(bed.roles().chromecastRemote.canUseK4HCI());
  bed.peer().markStarted();
  EXPECT_TRUE(bed.roles().chromecastRemote.canUseK4HCI());
  bed.model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemWillSleep);
  EXPECT_FALSE(bed.roles().chromecastRemote.canUseK4HCI());
  bed.model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemDidWake);
  bed.chromecast().setSupportsHCIButtonChannel(false);
  EXPECT_FALSE(bed.roles().chromecastRemote.canUseK4HCI());
}

TEST(BridgeAppModelCallbacksTest, voiceCapabilitiesFollowTheSelectedRemote) {
  struct Case {
    std::optional<XiaomiRemoteModel> selected;
    std::int64_t chromecastDeclared;
    std::int64_t siriDeclared;
    RemoteVoiceCapabilities expected;
  };
  const XiaomiRemoteModel siri = XiaomiRemoteModel::appleSiriRemoteA2540;
  const XiaomiRemoteModel chromecast = XiaomiRemoteModel::chromecastVoiceRemote;
  for (const Case& c : {
           Case{std::nullopt, 20, 2, {false, false}},
           // A Siri Remote that declared nothing is taken to have its touch surface.
           Case{siri, 0, 0, {false, true}},
           Case{siri, 20, 1, {false, false}},
           Case{siri, 0, 3, {false, true}},
           Case{chromecast, 0, 2, {false, false}},
           Case{chromecast, 16, 0, {true, false}},
           Case{chromecast, 20, 0, {true, true}},
           Case{XiaomiRemoteModel::rc003, 20, 2, {false, false}},
       }) {
    SCOPED_TRACE(testing::Message() << (c.selected ? lumaro::toRaw(*c.selected) : "none") << " "
                                    << c.chromecastDeclared << " " << c.siriDeclared);
    test::BridgeAppModelTestbed bed;
    if (c.selected) {
      const lumaro::Uuid profile =
          bed.settings().profiles().registerHIDRemote("capabilities-remote");
      bed.settings().profiles().updateRemoteProfileModel(profile, *c.selected);
      bed.settings().profiles().selectRemoteProfile(profile);
    }
    BridgeAppModel& model = bed.makeModel();
    // The Chromecast remote declares its capabilities through its facade; nothing in the system
    // declares a Siri Remote's.
    model.chromecastFeature().declaredCapabilitiesChanged().emit(
        ChromecastDeclaredCapabilities(c.chromecastDeclared));
    bed.peer().declareSiriRemoteCapabilities(SiriRemoteDeclaredCapabilities(c.siriDeclared));
    EXPECT_EQ(model.selectedRemoteVoiceCapabilities(), c.expected);
  }
}

TEST(BridgeAppModelCallbacksTest, hardwarePropertiesAreNamedInTheOrderTold) {
  EXPECT_EQ(audioHardwarePropertyNames({}), "none");
  EXPECT_EQ(audioHardwarePropertyNames(
                {AudioHardwareProperty::defaultInput, AudioHardwareProperty::defaultOutput,
                 AudioHardwareProperty::defaultSystemOutput, AudioHardwareProperty::devices}),
            "default_input,default_output,default_system_output,devices");
  EXPECT_EQ(audioHardwarePropertyNames({static_cast<AudioHardwareProperty>(1234)}),
            "selector_1234");
}

TEST(BridgeAppModelCallbacksTest, recoveryRequestsMoveToTheMainQueue) {
  test::BridgeAppModelTestbed bed;
  bed.makeModel();
  bed.mainQueue().runDue();
  bed.roles().audioPath.scheduleAudioRecovery("engine_configuration_change", "");
  bed.roles().audioPath.audioHardwareListener()({AudioHardwareProperty::devices});
  EXPECT_EQ(bed.mainQueue().pendingCount(), 2u);
  EXPECT_EQ(bed.mainQueue().runDue(), 2u);
}

TEST(BridgeAppModelCallbacksTest, callbacksLeftBehindDoNothingOnceTheCoordinatorIsGone) {
  test::BridgeAppModelTestbed bed;
  bed.makeModel();
  bed.workQueues().runDue();
  bed.mainQueue().runDue();
  const auto listener = bed.roles().audioPath.audioHardwareListener();
  bed.destroyModel();
  bed.workQueues().runDue();
  bed.mainQueue().runDue();

  listener({AudioHardwareProperty::devices});
  bed.settings().voiceAudio().localTranscriptHistoryEnabled = true;
  bed.settings().voiceAudio().localOriginalAudioRecordingEnabled = true;
  EXPECT_EQ(bed.mainQueue().pendingCount(), 0u);
  EXPECT_EQ(bed.workQueues().runDue(), 0u);
}

TEST(BridgeAppModelCallbacksTest, theDisabledFacadeReportsNothingAndDoesNothing) {
  auto feature = makeDisabledChromecastFeature();
  EXPECT_FALSE(feature->hasK4HCICandidate());
  EXPECT_EQ(feature->feature().status(), ChromecastLinkStatus(ChromecastLinkStatus::Disabled{}));
  EXPECT_FALSE(feature->feature().supportsHCIButtonChannel());
  feature->feature().start();
  feature->feature().discover();
  feature->feature().stop();
  EXPECT_FALSE(feature->feature().hid().running());
}

}  // namespace
}  // namespace kestrune
