// The settings window's port over the coordinator answers and acts as the coordinator does, on
// the coordinator's testbed: a simulated host on virtual time.

#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsCoordinator.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/companion/PhoneRemoteSessionState.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/workspace/Workspace.h"
#include "tests/support/hid_monitor/HIDMonitorCalls.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

class BridgeAppModelSettingsCoordinatorTest : public ::testing::Test {
 protected:
  BridgeAppModelSettingsCoordinatorTest() {
    testbed.holdBluetoothAnswers();
    testbed.makeModel();
    port_ = std::make_unique<BridgeAppModelSettingsCoordinator>(testbed.model());
  }

  BridgeAppModelSettingsCoordinator& port() { return *port_; }
  BridgeAppModel& model() { return testbed.model(); }
  const BridgeAppModelPublished& published() { return model().published(); }

  test::BridgeAppModelTestbed testbed;
  // Made after the testbed, whose application installs its own log sink.
  lumaro::ScopedLogCapture log;

 private:
  std::unique_ptr<BridgeAppModelSettingsCoordinator> port_;
};

TEST_F(BridgeAppModelSettingsCoordinatorTest, AnnouncesTheCoordinatorsChanges) {
  int changes = 0;
  auto subscription = port().objectWillChange().connect([&] { ++changes; });
  model().setPhoneRemoteState(PhoneRemoteSessionState::unavailable);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(&port().objectWillChange(), &model().objectWillChange());
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, EnteringTheMappingPageForgetsAManualPickAndWaits) {
  RemoteDeviceProfile remote;
  remote.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000001");
  remote.model = XiaomiRemoteModel::rc001;
  testbed.settings().remoteDeviceProfiles = {remote};
  testbed.settings().selectedRemoteProfileID = remote.id;
  model().noteManualRemoteProfileSelection();
  port().noteMappingPageVisibility(true);
  port().noteMappingPageEntered();
  EXPECT_EQ(log.linesStartingWith("REMOTE MAPPING_DEFAULT"),
            std::vector<std::string>{
                "REMOTE MAPPING_DEFAULT phase=in_progress result=waiting "
                "reason=previous_remote_pending trigger=mapping_page grace_ms=5000"});
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, NamesAreRefreshedForThePage) {
  testbed.bluetooth().setAuthorization(lumaro::platform::BluetoothAuthorization::allowedAlways);
  model().startIfNeeded();
  testbed.mainQueue().runDue();
  log.clear();
  port().refreshRemoteDeviceNamesForPage();
  const auto lines = log.linesStartingWith("REMOTE NAME REFRESH");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" reason=page "), std::string::npos) << lines.back();
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, LearningIsNotActiveAndCancellingNothingIsQuiet) {
  EXPECT_EQ(port().isButtonGestureLearningActive(),
            published().buttonGestureLearningStatus.get().isActive());
  EXPECT_FALSE(port().isButtonGestureLearningActive());
  port().cancelButtonGestureLearning("settings_closed");
  EXPECT_TRUE(log.linesStartingWith("BUTTON GESTURE LEARNING").empty());
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheHotKeyTakesTheStoredShortcutAgainAndSaysSo) {
  // The coordinator is not started, so the hot key does not follow the setting by itself.
  testbed.settings().macMicrophoneShortcut =
      CustomKeyboardShortcut::withModifierFlags(46, ModifierFlags::shift, "M");
  EXPECT_TRUE(published().macMicrophoneShortcutAvailable.get());
  EXPECT_FALSE(port().registerMacMicrophoneShortcutAgain());
  EXPECT_FALSE(published().macMicrophoneShortcutAvailable.get());

  testbed.settings().macMicrophoneShortcut =
      CustomKeyboardShortcut::withModifierFlags(46, ModifierFlags::option, "M");
  EXPECT_TRUE(port().registerMacMicrophoneShortcutAgain());
  EXPECT_TRUE(published().macMicrophoneShortcutAvailable.get());

  testbed.settings().macMicrophoneShortcut = std::nullopt;
  EXPECT_TRUE(port().registerMacMicrophoneShortcutAgain()) << "no shortcut clears the hot key";
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheMappingPageReadsTheCoordinatorsOwnValues) {
  EXPECT_EQ(&port().activeRemoteButtons(), &published().activeRemoteButtons);
  EXPECT_EQ(&port().isStreaming(), &published().isStreaming);
  EXPECT_EQ(&port().buttonGestureLearningStatus(), &published().buttonGestureLearningStatus);
  EXPECT_EQ(&port().buttonGestureLearningResult(), &published().buttonGestureLearningResult);
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheChromecastPageReadsAndCallsTheModelsOwnMembers) {
  EXPECT_EQ(&port().activeChromecastControlIDs(), &published().activeChromecastControlIDs);
  EXPECT_EQ(&port().isChromecastVoiceActive(), &published().isChromecastVoiceActive);
  EXPECT_EQ(&port().k4HCIStatus(), &published().k4HCIStatus);
  EXPECT_FALSE(port().hasK4HCICandidate());
  EXPECT_FALSE(port().canUseK4HCI());

  testbed.peer().markStarted();
  testbed.settings().customMappingEnabled = true;
  testbed.chromecast().setHasK4HCICandidate(true);
  testbed.chromecast().setSupportsHCIButtonChannel(true);
  testbed.hidManagers().setListenAccess(true);
  EXPECT_TRUE(port().hasK4HCICandidate());
  EXPECT_TRUE(port().canUseK4HCI());

  // The switch goes through the coordinator, which finds Accessibility missing.
  testbed.accessibility().setTrusted(false);
  port().setK4HCIEnabled(true);
  EXPECT_TRUE(testbed.settings().chromecastHCIButtonsEnabled.get());
  EXPECT_EQ(port().k4HCIStatus().get(), K4T4THCIStatus::permissionRequired);
  EXPECT_FALSE(port().hciRequested());
  // The authorize passes no permissions: the coordinator reads them now.
  testbed.accessibility().setTrusted(true);
  port().authorizeK4HCI();
  EXPECT_TRUE(port().hciRequested());
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, AStoredLearningIsShownAsTheLearningStatus) {
  const StoredButtonGestureLearning stored{150, 190, 640, 250, 700};
  port().restoreButtonGestureLearning(stored, XiaomiRemoteModel::rc003);
  EXPECT_EQ(published().buttonGestureLearningStatus.get(),
            RemoteButtonGestureLearningStatus::restored(stored, XiaomiRemoteModel::rc003));
  EXPECT_FALSE(port().isButtonGestureLearningActive());
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheRemoteCardsReadWhatTheCoordinatorAnswers) {
  RemoteDeviceProfile remote;
  remote.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000002");
  remote.model = XiaomiRemoteModel::rc003;
  remote.bluetoothIdentifier = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000003");
  testbed.settings().remoteDeviceProfiles = {remote};
  const LocalizationStore& texts = testbed.application().localization();

  EXPECT_EQ(port().connectedRemoteProfileIDs(), published().connectedRemoteProfileIDs.get());
  EXPECT_EQ(port().remoteBatteryLevels(), published().remoteBatteryLevels.get());
  EXPECT_EQ(port().remotePowerStates(), published().remotePowerStates.get());
  EXPECT_EQ(port().isConnected(), published().isConnected.get());
  EXPECT_EQ(port().voiceShortcutStatus(), published().voiceShortcutStatus.get());
  EXPECT_EQ(port().activePhysicalVoiceControlSource(), model().activePhysicalVoiceControlSource());
  EXPECT_EQ(port().siriRemoteActivationNeeded(), model().siriRemoteActivationNeeded());
  EXPECT_EQ(port().bluetoothConnectionBlock(), model().bluetoothConnectionBlock());
  EXPECT_EQ(port().connectionStatusText(texts), model().connectionStatusText(texts));
  EXPECT_EQ(port().systemDeviceName(remote), model().systemDeviceName(remote));
  for (bool history : {false, true}) {
    EXPECT_EQ(port().remoteCardStatus(remote, history), model().remoteCardStatus(remote, history));
  }
  EXPECT_EQ(port().remoteCardStatusDisplayOverride(remote.id),
            model().remoteCardStatusDisplayOverride(remote.id));
  EXPECT_EQ(port().canConnectRemoteProfile(remote.id), model().canConnectRemoteProfile(remote.id));

  port().noteManualRemoteProfileSelection();
  port().selectRemoteProfile(remote.id);
  EXPECT_EQ(testbed.settings().selectedRemoteProfileID.get(), remote.id);
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheDiscoveryButtonOpensAWindowOnlyOnceStarted) {
  port().toggleBluetoothDiscovery();
  EXPECT_EQ(model().discoveryBluetoothBridge(), nullptr) << "the coordinator is not started";
  EXPECT_FALSE(port().isBluetoothDiscoveryActive());

  testbed.bluetooth().setAuthorization(lumaro::platform::BluetoothAuthorization::allowedAlways);
  model().startIfNeeded();
  testbed.mainQueue().runDue();
  port().toggleBluetoothDiscovery();
  testbed.mainQueue().runDue();
  EXPECT_NE(model().discoveryBluetoothBridge(), nullptr);
  EXPECT_EQ(port().isBluetoothDiscoveryActive(), model().isBluetoothDiscoveryActive());
}

TEST_F(BridgeAppModelSettingsCoordinatorTest,
       TheHistoryReadsTheCoordinatorsListsAndClearsAFailure) {
  EXPECT_EQ(&port().transcriptRecords(), &published().transcriptRecords);
  EXPECT_EQ(&port().recordingAssets(), &published().recordingAssets);
  EXPECT_EQ(&port().recordingPlaybackAssetID(), &published().recordingPlaybackAssetID);
  EXPECT_EQ(&port().isRecordingPlaybackPlaying(), &published().isRecordingPlaybackPlaying);

  // A recording the store does not hold cannot play, and says so until the banner is closed.
  RecordingAssetManifest gone;
  gone.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-0000000000AA");
  gone.relativeMediaPath = "2026-12-12/gone/original.m4a";
  port().playRecording(gone);
  ASSERT_TRUE(port().recordingPlaybackError().get().has_value());
  port().clearRecordingPlaybackError();
  EXPECT_EQ(published().recordingPlaybackError.get(), std::nullopt);
  EXPECT_FALSE(port().isRecordingPlaybackPlaying().get());
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, PermissionRequestsAskTheSystemAndOpenTheirPanes) {
  port().setAutomaticHIDPermissionRequestsDeferred(true);
  EXPECT_TRUE(model().automaticHIDPermissionRequestsDeferred());
  port().setAutomaticHIDPermissionRequestsDeferred(false);
  EXPECT_FALSE(model().automaticHIDPermissionRequestsDeferred());

  port().requestInputMonitoringPermission();
  EXPECT_EQ(testbed.hidManagers().listenAccessRequestCount(), 1);
  EXPECT_EQ(testbed.workspace().openedURLs(),
            std::vector<std::string>{
                "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent"});

  port().setAutomaticHIDPermissionRequestsDeferred(true);
  testbed.accessibility().setTrusted(false);
  port().requestAccessibilityPermission();
  EXPECT_FALSE(model().automaticHIDPermissionRequestsDeferred()) << "a request of the user's own";
  EXPECT_EQ(testbed.accessibility().trustPromptCount(), 1);
  EXPECT_EQ(testbed.workspace().openedURLs().back(),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheConnectionPageReadsWhatTheCoordinatorPublishes) {
  // What the audio path, the Mac microphone and the Chromecast remote publish, each through its
  // own role.
  const AudioDeviceInfo microphone{7, "mic-uid", "Studio Mic"};
  AudioPath& audio = testbed.roles().audioPath;
  audio.showScreenshotMicrophoneInputs({microphone});
  testbed.roles().macMicrophoneFront.showScreenshotState(
      MacMicrophoneSessionState::failed(MacMicrophoneFailure::noAudio), true);
  audio.showScreenshotOutputs({{8, "BlackHole2ch_UID", "BlackHole 2ch"}},
                              LocalizedMessage{"audio.output.current_format", {"BlackHole 2ch"}});
  model().chromecastFeature().statusChanged().emit(ChromecastLinkStatus::Connected{"Remote"});
  testbed.settings().macMicrophoneInputUID = "mic-uid";
  const LocalizationStore& texts = testbed.application().localization();

  EXPECT_EQ(port().macMicrophoneDevices(), std::vector{microphone});
  EXPECT_EQ(port().macMicrophoneState(),
            MacMicrophoneSessionState::failed(MacMicrophoneFailure::noAudio));
  EXPECT_TRUE(port().macMicrophoneEnabled());
  EXPECT_EQ(port().macMicrophoneSelectedDevice(), microphone);
  EXPECT_EQ(port().macMicrophoneVoiceGesture(), model().macMicrophoneVoiceGesture());
  EXPECT_EQ(port().macMicrophoneButtonTitle(texts), model().macMicrophoneButtonTitle(texts));
  EXPECT_EQ(port().audioDevices(), published().audioDevices.get());
  EXPECT_EQ(port().audioStatus(), published().audioStatus.get());
  EXPECT_EQ(port().chromecastStatus(),
            ChromecastLinkStatus(ChromecastLinkStatus::Connected{"Remote"}));
  EXPECT_EQ(port().chromecastHIDIsPresent(), std::nullopt) << "the driver has not reported yet";
  EXPECT_EQ(port().selectedRemoteSupportsToggleVoice(),
            model().selectedRemoteVoiceCapabilities().supportsToggleVoice);
  EXPECT_FALSE(port().isStarted());
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheVoiceKeyWarningReachesTheWindowAsItsOwnValue) {
  EXPECT_EQ(port().voiceKeyCompatibilityWarning(), std::nullopt);
  // A connected remote whose HID monitor finds its device held by another tool, Karabiner-Elements
  // running.
  testbed.settings().customMappingEnabled = true;
  const lumaro::Uuid remote = testbed.settings().registerHIDRemote("aa01");
  testbed.settings().selectRemoteProfile(remote);
  testbed.workspace().launchApplication(
      lumaro::platform::RunningApplication{.processIdentifier = 7,
                                           .bundleIdentifier = "org.pqrs.Karabiner-Elements",
                                           .localizedName = "Karabiner-Elements"});
  ButtonRoad& buttons = testbed.roles().buttonRoad;
  buttons.startHIDMonitors(false);
  testbed.mainQueue().runDue();
  BluetoothRemotes& remotes = testbed.roles().bluetoothRemotes;
  const LocalizedMessage connection = published().connectionStatus.get();
  remotes.showScreenshotConnection(std::set{remote}, connection);
  test::HIDMonitorCalls monitor(*buttons.hidMonitor("aa01"));
  monitor.onStatus(LocalizedMessage{"button_mapping.error.exclusive_access.karabiner", {}});
  port().refreshVoiceKeyCompatibilityWarning();
  EXPECT_EQ(port().voiceKeyCompatibilityWarning(), ConnectionVoiceKeyWarning::karabiner);
  monitor.onStatus(LocalizedMessage{"button_mapping.error.exclusive_access", {}});
  port().refreshVoiceKeyCompatibilityWarning();
  EXPECT_EQ(port().voiceKeyCompatibilityWarning(), ConnectionVoiceKeyWarning::otherInputTool);

  // Nothing connected: the recomputation clears it.
  remotes.showScreenshotConnection({}, connection);
  port().refreshVoiceKeyCompatibilityWarning();
  EXPECT_EQ(port().voiceKeyCompatibilityWarning(), std::nullopt);
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheMacMicrophoneInputIsStoredThroughTheCoordinator) {
  port().selectMacMicrophoneInput("mic-uid");
  EXPECT_EQ(testbed.settings().macMicrophoneInputUID.get(), "mic-uid");
  port().updateOutputVolumePercent(2000);
  EXPECT_EQ(testbed.settings().outputVolumePercent.get(), 1000) << "clamped by the coordinator";
}

TEST_F(BridgeAppModelSettingsCoordinatorTest, TheVoicePanelAndTheLearningCardReachTheCoordinator) {
  EXPECT_EQ(port().selectedRemoteVoiceCapabilities(), SelectedRemoteVoiceCapabilities{});
  RemoteDeviceProfile siri;
  siri.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000003");
  siri.model = XiaomiRemoteModel::appleSiriRemoteA2854;
  testbed.settings().remoteDeviceProfiles = {siri};
  testbed.settings().selectedRemoteProfileID = siri.id;
  EXPECT_EQ(port().selectedRemoteVoiceCapabilities(),
            (SelectedRemoteVoiceCapabilities{false, true}))
      << "a Siri Remote that declared nothing has a touch surface";

  // Not connected: refused, and the status stays.
  const auto status = published().buttonGestureLearningStatus.get();
  EXPECT_FALSE(port().startButtonGestureLearning());
  EXPECT_EQ(published().buttonGestureLearningStatus.get(), status);
  EXPECT_FALSE(log.linesStartingWith("BUTTON GESTURE LEARNING").empty());

  testbed.settings().voiceFnTapModeEnabled = true;
  port().setVoiceKeyMode(VoiceKeyMode::leftOption);
  EXPECT_EQ(testbed.settings().voiceKeyMode.get(), VoiceKeyMode::leftOption);
  EXPECT_FALSE(testbed.settings().voiceFnTapModeEnabled.get());
  port().setVoiceFnTapModeEnabled(true);
  EXPECT_FALSE(testbed.settings().voiceFnTapModeEnabled.get()) << "kept off while not Fn";
  port().setVoiceKeyMode(VoiceKeyMode::function);
  port().setVoiceFnTapModeEnabled(true);
  EXPECT_TRUE(testbed.settings().voiceFnTapModeEnabled.get());
}

}  // namespace
}  // namespace kestrune
