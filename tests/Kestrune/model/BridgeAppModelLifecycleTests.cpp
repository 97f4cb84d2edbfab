// The coordinator's start and stop on the simulated host and virtual clock: one start whatever
// the number of calls, the desktop notices that end held presses while started, the Mac
// microphone's hot key and switch, and a stop whose second call repeats only its first group
// and leaves every road stopped and every mapping restored.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Uuid.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/defaults/PropertyList.h"
#include "tests/support/hid_monitor/HIDMonitorCalls.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/CoordinatorStates.h"

namespace kestrune {
namespace {

using lumaro::platform::WorkspaceNotification;
using lumaro_mac_remote_core::RemoteVoiceStartResult;

constexpr std::string_view kAudioPreparationLabel = "Kestrune.audioPreparation";

class BridgeAppModelLifecycleTest : public ::testing::Test {
 protected:
  BridgeAppModelLifecycleTest() {
    testbed.holdBluetoothAnswers();
    testbed.makeModel();
  }

  BridgeAppModel& model() { return testbed.model(); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  const BridgeAppModelPublished& published() { return testbed.model().published(); }
  void post(WorkspaceNotification notification) {
    testbed.workspace().notificationCenter().post(notification);
    testbed.mainQueue().runDue();
  }

  ButtonRoad& buttons() { return testbed.roles().buttonRoad; }
  // Gives the coordinator a HID monitor, of a remote known by its HID fingerprint, whose OK
  // button is held in a press.
  HIDRemoteMonitor& addMonitorHoldingOK() {
    if (!testbed.settings().profiles().profileID(std::string_view("remote"))) {
      testbed.settings().profiles().registerHIDRemote("remote");
    }
    testbed.settings().preferences().customMappingEnabled = true;
    buttons().startHIDMonitors(false);
    HIDRemoteMonitor& added = *buttons().hidMonitor("remote");
    holdOK(added);
    return added;
  }
  void holdOK(HIDRemoteMonitor& monitor) {
    RemoteButtonInteractionSnapshot snapshot;
    snapshot.single.action = ButtonAction::deleteBackward;
    monitor.buttonInteractions().handle(
        RemoteButtonPhase::press, RemoteButton::ok, [snapshot] { return snapshot; },
        [] { return true; }, [](ButtonTrigger, const ConfiguredButtonAction&) { return true; },
        nullptr, nullptr);
  }

  // Made before the coordinator, which ends the monitors it is given.
  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
};

TEST(BridgeAppModelStartTest, StartingTwiceStartsOnceAndNamesTheVersion) {
  const struct {
    const char* name;
    lumaro::platform::PropertyListDictionary info;
    std::string line;
  } cases[] = {
      {"versioned",
       {{"CFBundleShortVersionString", lumaro::platform::PropertyList("2.4.1")}},
       "APP START version=2.4.1"},
      {"no version", {}, "APP START version=development"},
      {"version not text",
       {{"CFBundleShortVersionString", lumaro::platform::PropertyList(7)}},
       "APP START version=development"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kestrune::test::BridgeAppModelTestbed testbed({}, lumaro::platform::BundleInformation(c.info));
    BridgeAppModel& model = testbed.makeModel();
    lumaro::ScopedLogCapture log;
    model.startIfNeeded();
    model.startIfNeeded();
    EXPECT_EQ(log.linesStartingWith("APP START"), std::vector<std::string>{c.line});
    EXPECT_EQ(log.linesStartingWith("AUDIO STARTUP"),
              std::vector<std::string>{"AUDIO STARTUP scheduled id=1"});
    EXPECT_EQ(testbed.roles().lifecycle.buttonObserverCount(), 3U);
    EXPECT_TRUE(testbed.roles().lifecycle.followsTermination());
    EXPECT_TRUE(testbed.roles().macMicrophoneFront.hotKeyFollowsShortcut());
  }
}

TEST_F(BridgeAppModelLifecycleTest, EachDesktopChangeEndsTheHeldPressesOnlyWhileStarted) {
  // Added once started: the start builds the monitors of the stored remotes afresh.
  model().startIfNeeded();
  HIDRemoteMonitor& monitor = addMonitorHoldingOK();
  for (WorkspaceNotification notification :
       {WorkspaceNotification::willSleep, WorkspaceNotification::didActivateApplication,
        WorkspaceNotification::sessionDidResignActive}) {
    SCOPED_TRACE(static_cast<int>(notification));
    holdOK(monitor);
    ASSERT_TRUE(monitor.buttonInteractions().hasInteraction(RemoteButton::ok));
    log.clear();
    post(notification);
    EXPECT_FALSE(monitor.buttonInteractions().hasInteraction(RemoteButton::ok));
    const auto ended = log.linesStartingWith("BUTTON HOLD");
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_NE(ended[0].find("reason=environment_changed"), std::string::npos) << ended[0];
  }

  // Other notices leave the press alone.
  holdOK(monitor);
  post(WorkspaceNotification::didWake);
  post(WorkspaceNotification::sessionDidBecomeActive);
  EXPECT_TRUE(monitor.buttonInteractions().hasInteraction(RemoteButton::ok));
}

TEST_F(BridgeAppModelLifecycleTest, AfterStopTheDesktopChangesAreNoLongerObserved) {
  model().startIfNeeded();
  model().stop();
  HIDRemoteMonitor& monitor = addMonitorHoldingOK();
  post(WorkspaceNotification::willSleep);
  post(WorkspaceNotification::didActivateApplication);
  post(WorkspaceNotification::sessionDidResignActive);
  EXPECT_TRUE(monitor.buttonInteractions().hasInteraction(RemoteButton::ok));
  EXPECT_EQ(testbed.roles().lifecycle.buttonObserverCount(), 0U);
}

TEST_F(BridgeAppModelLifecycleTest, TheApplicationsEndStopsTheCoordinator) {
  model().startIfNeeded();
  post(WorkspaceNotification::willTerminate);
  EXPECT_EQ(log.linesStartingWith("APP STOP"), std::vector<std::string>{"APP STOP"});
  EXPECT_FALSE(testbed.model().isStarted());
  EXPECT_FALSE(testbed.roles().lifecycle.followsTermination());
}

TEST_F(BridgeAppModelLifecycleTest, TheHotKeyFollowsTheShortcutSettingUntilStop) {
  const auto optionM = CustomKeyboardShortcut::withModifierFlags(46, ModifierFlags::option, "M");
  // Shift alone makes no chord: the hot key refuses it.
  const auto shiftM = CustomKeyboardShortcut::withModifierFlags(46, ModifierFlags::shift, "M");
  model().startIfNeeded();
  EXPECT_TRUE(published().macMicrophoneShortcutAvailable.get());

  testbed.settings().voiceAudio().macMicrophoneShortcut = shiftM;
  EXPECT_FALSE(published().macMicrophoneShortcutAvailable.get());
  testbed.settings().voiceAudio().macMicrophoneShortcut = optionM;
  EXPECT_TRUE(published().macMicrophoneShortcutAvailable.get());
  testbed.settings().voiceAudio().macMicrophoneShortcut = std::nullopt;
  EXPECT_TRUE(published().macMicrophoneShortcutAvailable.get()) << "no shortcut is no failure";

  model().stop();
  testbed.settings().voiceAudio().macMicrophoneShortcut = shiftM;
  EXPECT_TRUE(published().macMicrophoneShortcutAvailable.get()) << "no longer followed";
}

TEST_F(BridgeAppModelLifecycleTest, SwitchingTheMicrophoneOnWithoutAnInputIsRejected) {
  model().toggleMacMicrophone(MacMicrophoneEntry::statusMenu);
  EXPECT_EQ(log.linesStartingWith("MAC MICROPHONE"),
            std::vector<std::string>{"MAC MICROPHONE phase=rejected reason=input_unavailable"});
  EXPECT_FALSE(published().macMicrophoneEnabled.get());
  EXPECT_EQ(testbed.roles().macMicrophoneFront.monitoredMode(), std::nullopt);
}

TEST_F(BridgeAppModelLifecycleTest, StoppingTwiceLogsOnceAndRepeatsOnlyTheFirstGroup) {
  model().stop();
  EXPECT_TRUE(log.linesStartingWith("APP STOP").empty()) << "never started";

  model().startIfNeeded();
  model().stop();
  model().playRecording(
      kestrune::test::storedRecording(testbed, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
  ASSERT_TRUE(published().recordingPlaybackAssetID.get().has_value());
  HIDRemoteMonitor& monitor = addMonitorHoldingOK();
  model().stop();

  EXPECT_EQ(log.linesStartingWith("APP STOP"), std::vector<std::string>{"APP STOP"});
  EXPECT_EQ(log.linesStartingWith("RECORDING ASSET"),
            std::vector<std::string>{"RECORDING ASSET playback_stopped reason=user"});
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), std::nullopt);
  // The monitors are stopped by the second group only.
  EXPECT_EQ(buttons().hidMonitorCount(), 1U);
  EXPECT_TRUE(monitor.buttonInteractions().hasInteraction(RemoteButton::ok));
}

TEST_F(BridgeAppModelLifecycleTest, StopLeavesEveryRoadStoppedAndTheMappingsRestored) {
  // Without a boot session each native mapper says so when it is asked to restore.
  testbed.makeModel(std::nullopt);
  testbed.settings().voiceAudio().selectedAudioDeviceUID =
      std::string(lumaro::platform::kDunsaloDeviceUID);
  model().startIfNeeded();
  kestrune::test::settleCoordinator(testbed);
  // A long rc001 voice session has reached its warning.
  peer().startVoiceSessionWarningTracking(XiaomiRemoteModel::rc001);
  testbed.mainQueue().advance(std::chrono::seconds(53));
  ASSERT_EQ(published().voiceSessionWarningLevel.get(), VoiceSessionWarningLevel::warning);
  addMonitorHoldingOK();
  const lumaro::Uuid remote = lumaro::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").value();
  model().chromecastFeature().statusChanged().emit(ChromecastLinkStatus::Connected{"Remote"});
  model().setWebRemoteState(lumaro_mac_remote_core::WebRemoteSessionState{
      lumaro_mac_remote_core::WebRemoteSessionState::Connected{"Phone"}});
  model().setPhoneRemoteState(PhoneRemoteSessionState::unavailable);
  ASSERT_TRUE(kestrune::test::configureVoiceOutput(testbed));
  ASSERT_TRUE(published().isAudioOutputReady.get());
  // The selected remote's monitor reports a held button; the Chromecast remote's buttons are
  // ready.
  testbed.settings().profiles().selectRemoteProfile(
      *testbed.settings().profiles().profileID(std::string_view("remote")));
  test::HIDMonitorCalls(*buttons().hidMonitor("remote"))
      .onActiveButtons(testbed.settings().profiles().selectedRemoteProfileID.get(),
                       {RemoteButton::ok});
  ASSERT_EQ(published().activeRemoteButtons.get(), std::set<RemoteButton>{RemoteButton::ok});
  buttons().markRemoteButtonsReady(remote);
  peer().showTestTonePlaying();
  // The key mapping's recovery is at its second attempt.
  buttons().scheduleHIDMappingRecoveryIfNeeded(false, false);
  testbed.mainQueue().advance(std::chrono::milliseconds(500));
  ASSERT_EQ(buttons().hidMappingRecoveryAttempt(), 2);
  log.clear();

  model().stop();

  EXPECT_EQ(published().chromecastStatus.get(), ChromecastLinkStatus::Disabled{});
  EXPECT_TRUE(published()
                  .webRemoteState.get()
                  .is<lumaro_mac_remote_core::WebRemoteSessionState::Disabled>());
  EXPECT_EQ(published().phoneRemoteState.get(), PhoneRemoteSessionState::idle);
  EXPECT_FALSE(published().isAudioOutputReady.get());
  EXPECT_TRUE(published().activeRemoteButtons.get().empty());
  EXPECT_TRUE(published().remoteButtonReadiness.get().empty());
  EXPECT_EQ(buttons().hidMonitorCount(), 0U);
  EXPECT_FALSE(published().isPlayingTestTone.get());
  EXPECT_EQ(published().testToneStatus.get().key, "app.status.stopped");
  EXPECT_EQ(published().voiceSessionWarningLevel.get(), VoiceSessionWarningLevel::none);
  std::vector<std::string> restores;
  for (const std::string& line : log.linesStartingWith("HID NATIVE MAPPING phase=restore")) {
    restores.push_back(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_EQ(restores,
            (std::vector<std::string>{"family=xiaomi", "family=siri_remote", "family=chromecast"}));
  EXPECT_EQ(buttons().hidMappingRecoveryAttempt(), 0);
  EXPECT_EQ(log.linesStartingWith("HID MAPPING RECOVERY"),
            std::vector<std::string>{"HID MAPPING RECOVERY cancelled reason=app_stop attempt=2"});
  EXPECT_EQ(log.linesStartingWith("AUDIO TEST_TONE"),
            std::vector<std::string>{"AUDIO TEST_TONE cancelled reason=app_stop"});
  EXPECT_EQ(
      log.linesStartingWith("UI VOICE_WARNING"),
      std::vector<std::string>{"UI VOICE_WARNING phase=completed result=reset cause=session_end"});
  EXPECT_EQ(log.linesStartingWith("APP STOP"), std::vector<std::string>{"APP STOP"});
}

TEST_F(BridgeAppModelLifecycleTest, AStopWithNothingToRetireWritesNoTeardownLines) {
  model().startIfNeeded();
  log.clear();
  model().stop();
  for (const char* prefix :
       {"HID MAPPING RECOVERY", "LONG RECORDING", "AUDIO TEST_TONE", "UI VOICE_WARNING",
        "RECORDING ASSET", "AUDIO ROUTE_MONITOR", "HID MONITOR REBUILD"}) {
    EXPECT_TRUE(log.linesStartingWith(prefix).empty()) << prefix;
  }
}

TEST_F(BridgeAppModelLifecycleTest, AStopDuringAPendingStartUpConfiguresNothingAfterIt) {
  testbed.settings().voiceAudio().selectedAudioDeviceUID =
      std::string(lumaro::platform::kDunsaloDeviceUID);
  const auto settle = [this] {
    while (testbed.workQueues().runDue() + testbed.mainQueue().runDue() > 0) {
    }
  };
  model().startIfNeeded();
  EXPECT_TRUE(testbed.roles().audioPath.isAudioStartupPending());
  const std::uint64_t generation = testbed.roles().audioPath.audioStartupGeneration();

  model().stop();
  EXPECT_FALSE(testbed.roles().audioPath.isAudioStartupPending());
  EXPECT_EQ(testbed.roles().audioPath.audioStartupGeneration(), generation + 1);
  // The start-up, retired before it began, neither lists the devices nor configures the output,
  // however the queues run after the stop.
  log.clear();
  settle();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(testbed.roles().audioPath.output().isReady());
  EXPECT_FALSE(published().isAudioOutputReady.get());

  // Without a start-up in flight the output stops at once.
  model().startIfNeeded();
  settle();
  EXPECT_FALSE(testbed.roles().audioPath.isAudioStartupPending()) << "the start-up finished";
  EXPECT_TRUE(testbed.roles().audioPath.output().isReady());
  model().stop();
  EXPECT_FALSE(testbed.roles().audioPath.output().isReady());
  EXPECT_EQ(testbed.workQueue(kAudioPreparationLabel)->pendingCount(), 0U);
}

TEST_F(BridgeAppModelLifecycleTest, APendingRestartIsAnsweredUnavailableOnlyWithItsSource) {
  for (const bool withSource : {true, false}) {
    SCOPED_TRACE(withSource);
    model().startIfNeeded();
    std::vector<RemoteVoiceStartResult> answers;
    CompanionVoiceState& companion = peer().companion();
    companion.mobileVoiceLifecycle.activeSource = MobileVoiceSource::nearbyPhone;
    if (withSource) {
      companion.mobileVoiceLifecycle.pendingRestartSource = MobileVoiceSource::nearbyPhone;
    }
    companion.pendingMobileVoiceRestart.wait(
        [&](RemoteVoiceStartResult result) { answers.push_back(result); });
    const std::uint64_t stopGeneration = companion.mobileVoiceLifecycle.stopGeneration;

    model().stop();
    EXPECT_EQ(answers, withSource ? std::vector{RemoteVoiceStartResult::unavailable}
                                  : std::vector<RemoteVoiceStartResult>{});
    EXPECT_FALSE(companion.pendingMobileVoiceRestart.isWaiting());
    MobileVoiceLifecycleState ended;
    ended.stopGeneration = stopGeneration + 1;
    EXPECT_EQ(companion.mobileVoiceLifecycle, ended);
  }
}

}  // namespace
}  // namespace kestrune
