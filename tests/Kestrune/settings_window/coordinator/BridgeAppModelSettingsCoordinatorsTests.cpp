// The settings window's ports over the coordinator answer and act as the coordinator does, on
// the coordinator's testbed: a simulated host on virtual time.

#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsCoordinators.h"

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
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/workspace/Workspace.h"
#include "tests/support/hid_monitor/HIDMonitorCalls.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

class BridgeAppModelSettingsCoordinatorsTest : public ::testing::Test {
 protected:
  BridgeAppModelSettingsCoordinatorsTest() {
    testbed.holdBluetoothAnswers();
    testbed.makeModel();
    ports_ = std::make_unique<BridgeAppModelSettingsCoordinators>(testbed.model());
  }

  BridgeAppModelSettingsCoordinators& ports() { return *ports_; }
  BridgeAppModel& model() { return testbed.model(); }
  const BridgeAppModelPublished& published() { return model().published(); }

  test::BridgeAppModelTestbed testbed;
  // Made after the testbed, whose application installs its own log sink.
  lumaro::ScopedLogCapture log;

 private:
  std::unique_ptr<BridgeAppModelSettingsCoordinators> ports_;
};

TEST_F(BridgeAppModelSettingsCoordinatorsTest, AnnouncesTheCoordinatorsChanges) {
  int changes = 0;
  auto subscription = ports().window.objectWillChange().connect([&] { ++changes; });
  model().setPhoneRemoteState(PhoneRemoteSessionState::unavailable);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(&ports().window.objectWillChange(), &model().objectWillChange());
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, EnteringTheMappingPageForgetsAManualPickAndWaits) {
  RemoteDeviceProfile remote;
  remote.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000001");
  remote.model = XiaomiRemoteModel::rc001;
  testbed.settings().profiles().remoteDeviceProfiles = {remote};
  testbed.settings().profiles().selectedRemoteProfileID = remote.id;
  model().noteManualRemoteProfileSelection();
  ports().window.noteMappingPageVisibility(true);
  ports().window.noteMappingPageEntered();
  EXPECT_EQ(log.linesStartingWith("REMOTE MAPPING_DEFAULT"),
            std::vector<std::string>{
                "REMOTE MAPPING_DEFAULT phase=in_progress result=waiting "
                "reason=previous_remote_pending trigger=mapping_page grace_ms=5000"});
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, NamesAreRefreshedForThePage) {
  testbed.bluetooth().setAuthorization(lumaro::platform::BluetoothAuthorization::allowedAlways);
  model().startIfNeeded();
  testbed.mainQueue().runDue();
  log.clear();
  ports().window.refreshRemoteDeviceNamesForPage();
  const auto lines = log.linesStartingWith("REMOTE NAME REFRESH");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" reason=page "), std::string::npos) << lines.back();
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, LearningIsNotActiveAndCancellingNothingIsQuiet) {
  EXPECT_EQ(ports().mapping.isButtonGestureLearningActive(),
            published().buttonGestureLearningStatus.get().isActive());
  EXPECT_FALSE(ports().mapping.isButtonGestureLearningActive());
  ports().mapping.cancelButtonGestureLearning("settings_closed");
  EXPECT_TRUE(log.linesStartingWith("BUTTON GESTURE LEARNING").empty());
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheHotKeyTakesTheStoredShortcutAgainAndSaysSo) {
  // The coordinator is not started, so the hot key does not follow the setting by itself.
  testbed.settings().voiceAudio().macMicrophoneShortcut =
      CustomKeyboardShortcut::withModifierFlags(46, ModifierFlags::shift, "M");
  EXPECT_TRUE(published().macMicrophoneShortcutAvailable.get());
  EXPECT_FALSE(ports().audio.registerMacMicrophoneShortcutAgain());
  EXPECT_FALSE(published().macMicrophoneShortcutAvailable.get());

  testbed.settings().voiceAudio().macMicrophoneShortcut =
      CustomKeyboardShortcut::withModifierFlags(46, ModifierFlags::option, "M");
  EXPECT_TRUE(ports().audio.registerMacMicrophoneShortcutAgain());
  EXPECT_TRUE(published().macMicrophoneShortcutAvailable.get());

  testbed.settings().voiceAudio().macMicrophoneShortcut = std::nullopt;
  EXPECT_TRUE(ports().audio.registerMacMicrophoneShortcutAgain())
      << "no shortcut clears the hot key";
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheMappingPageReadsTheCoordinatorsOwnValues) {
  EXPECT_EQ(&ports().mapping.activeRemoteButtons(), &published().activeRemoteButtons);
  EXPECT_EQ(&ports().connection.isStreaming(), &published().isStreaming);
  EXPECT_EQ(&ports().mapping.buttonGestureLearningStatus(),
            &published().buttonGestureLearningStatus);
  EXPECT_EQ(&ports().mapping.buttonGestureLearningResult(),
            &published().buttonGestureLearningResult);
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheChromecastPageReadsAndCallsTheModelsOwnMembers) {
  EXPECT_EQ(&ports().chromecast.activeChromecastControlIDs(),
            &published().activeChromecastControlIDs);
  EXPECT_EQ(&ports().chromecast.isChromecastVoiceActive(), &published().isChromecastVoiceActive);
  EXPECT_EQ(&ports().chromecast.k4HCIStatus(), &published().k4HCIStatus);
  EXPECT_FALSE(ports().chromecast.hasK4HCICandidate());
  EXPECT_FALSE(ports().chromecast.canUseK4HCI());

  testbed.peer().markStarted();
  testbed.settings().preferences().customMappingEnabled = true;
  testbed.chromecast().setHasK4HCICandidate(true);
  testbed.chromecast().setSupportsHCIButtonChannel(true);
  testbed.hidManagers().setListenAccess(true);
  EXPECT_TRUE(ports().chromecast.hasK4HCICandidate());
  EXPECT_TRUE(ports().chromecast.canUseK4HCI());

  // The switch goes through the coordinator, which finds Accessibility missing.
  testbed.accessibility().setTrusted(false);
  ports().chromecast.setK4HCIEnabled(true);
  EXPECT_TRUE(testbed.settings().preferences().chromecastHCIButtonsEnabled.get());
  EXPECT_EQ(ports().chromecast.k4HCIStatus().get(), K4T4THCIStatus::permissionRequired);
  EXPECT_FALSE(ports().chromecast.hciRequested());
  // The authorize passes no permissions: the coordinator reads them now.
  testbed.accessibility().setTrusted(true);
  ports().chromecast.authorizeK4HCI();
  EXPECT_TRUE(ports().chromecast.hciRequested());
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, AStoredLearningIsShownAsTheLearningStatus) {
  const StoredButtonGestureLearning stored{150, 190, 640, 250, 700};
  ports().mapping.restoreButtonGestureLearning(stored, XiaomiRemoteModel::rc003);
  EXPECT_EQ(published().buttonGestureLearningStatus.get(),
            RemoteButtonGestureLearningStatus::restored(stored, XiaomiRemoteModel::rc003));
  EXPECT_FALSE(ports().mapping.isButtonGestureLearningActive());
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheRemoteCardsReadWhatTheCoordinatorAnswers) {
  RemoteDeviceProfile remote;
  remote.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000002");
  remote.model = XiaomiRemoteModel::rc003;
  remote.bluetoothIdentifier = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000003");
  testbed.settings().profiles().remoteDeviceProfiles = {remote};
  const LocalizationStore& texts = testbed.application().localization();

  EXPECT_EQ(ports().connection.connectedRemoteProfileIDs(),
            published().connectedRemoteProfileIDs.get());
  EXPECT_EQ(ports().connection.remoteBatteryLevels(), published().remoteBatteryLevels.get());
  EXPECT_EQ(ports().connection.remotePowerStates(), published().remotePowerStates.get());
  EXPECT_EQ(ports().connection.isConnected(), published().isConnected.get());
  EXPECT_EQ(ports().connection.voiceShortcutStatus(), published().voiceShortcutStatus.get());
  EXPECT_EQ(ports().connection.activePhysicalVoiceControlSource(),
            model().activePhysicalVoiceControlSource());
  EXPECT_EQ(ports().connection.siriRemoteActivationNeeded(), model().siriRemoteActivationNeeded());
  EXPECT_EQ(ports().connection.bluetoothConnectionBlock(), model().bluetoothConnectionBlock());
  EXPECT_EQ(ports().connection.connectionStatusText(texts), model().connectionStatusText(texts));
  EXPECT_EQ(ports().connection.systemDeviceName(remote), model().systemDeviceName(remote));
  for (bool history : {false, true}) {
    EXPECT_EQ(ports().connection.remoteCardStatus(remote, history),
              model().remoteCardStatus(remote, history));
  }
  EXPECT_EQ(ports().connection.remoteCardStatusDisplayOverride(remote.id),
            model().remoteCardStatusDisplayOverride(remote.id));
  EXPECT_EQ(ports().connection.canConnectRemoteProfile(remote.id),
            model().canConnectRemoteProfile(remote.id));

  ports().connection.noteManualRemoteProfileSelection();
  ports().connection.selectRemoteProfile(remote.id);
  EXPECT_EQ(testbed.settings().profiles().selectedRemoteProfileID.get(), remote.id);
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheDiscoveryButtonOpensAWindowOnlyOnceStarted) {
  ports().connection.toggleBluetoothDiscovery();
  EXPECT_EQ(model().discoveryBluetoothBridge(), nullptr) << "the coordinator is not started";
  EXPECT_FALSE(ports().connection.isBluetoothDiscoveryActive());

  testbed.bluetooth().setAuthorization(lumaro::platform::BluetoothAuthorization::allowedAlways);
  model().startIfNeeded();
  testbed.mainQueue().runDue();
  ports().connection.toggleBluetoothDiscovery();
  testbed.mainQueue().runDue();
  EXPECT_NE(model().discoveryBluetoothBridge(), nullptr);
  EXPECT_EQ(ports().connection.isBluetoothDiscoveryActive(), model().isBluetoothDiscoveryActive());
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest,
       TheHistoryReadsTheCoordinatorsListsAndClearsAFailure) {
  EXPECT_EQ(&ports().transcripts.transcriptRecords(), &published().transcriptRecords);
  EXPECT_EQ(&ports().transcripts.recordingAssets(), &published().recordingAssets);
  EXPECT_EQ(&ports().transcripts.recordingPlaybackAssetID(), &published().recordingPlaybackAssetID);
  EXPECT_EQ(&ports().transcripts.isRecordingPlaybackPlaying(),
            &published().isRecordingPlaybackPlaying);

  // A recording the store does not hold cannot play, and says so until the banner is closed.
  RecordingAssetManifest gone;
  gone.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-0000000000AA");
  gone.relativeMediaPath = "2026-12-12/gone/original.m4a";
  ports().transcripts.playRecording(gone);
  ASSERT_TRUE(ports().transcripts.recordingPlaybackError().get().has_value());
  ports().transcripts.clearRecordingPlaybackError();
  EXPECT_EQ(published().recordingPlaybackError.get(), std::nullopt);
  EXPECT_FALSE(ports().transcripts.isRecordingPlaybackPlaying().get());
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, PermissionRequestsAskTheSystemAndOpenTheirPanes) {
  ports().window.setAutomaticHIDPermissionRequestsDeferred(true);
  EXPECT_TRUE(model().automaticHIDPermissionRequestsDeferred());
  ports().window.setAutomaticHIDPermissionRequestsDeferred(false);
  EXPECT_FALSE(model().automaticHIDPermissionRequestsDeferred());

  ports().window.requestInputMonitoringPermission();
  EXPECT_EQ(testbed.hidManagers().listenAccessRequestCount(), 1);
  EXPECT_EQ(testbed.workspace().openedURLs(),
            std::vector<std::string>{
                "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent"});

  ports().window.setAutomaticHIDPermissionRequestsDeferred(true);
  testbed.accessibility().setTrusted(false);
  ports().window.requestAccessibilityPermission();
  EXPECT_FALSE(model().automaticHIDPermissionRequestsDeferred()) << "a request of the user's own";
  EXPECT_EQ(testbed.accessibility().trustPromptCount(), 1);
  EXPECT_EQ(testbed.workspace().openedURLs().back(),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheConnectionPageReadsWhatTheCoordinatorPublishes) {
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
  testbed.settings().voiceAudio().macMicrophoneInputUID = "mic-uid";
  const LocalizationStore& texts = testbed.application().localization();

  EXPECT_EQ(ports().audio.macMicrophoneDevices(), std::vector{microphone});
  EXPECT_EQ(ports().audio.macMicrophoneState(),
            MacMicrophoneSessionState::failed(MacMicrophoneFailure::noAudio));
  EXPECT_TRUE(ports().audio.macMicrophoneEnabled());
  EXPECT_EQ(ports().audio.macMicrophoneSelectedDevice(), microphone);
  EXPECT_EQ(ports().audio.macMicrophoneVoiceGesture(), model().macMicrophoneVoiceGesture());
  EXPECT_EQ(ports().audio.macMicrophoneButtonTitle(texts), model().macMicrophoneButtonTitle(texts));
  EXPECT_EQ(ports().audio.audioDevices(), published().audioDevices.get());
  EXPECT_EQ(ports().audio.audioStatus(), published().audioStatus.get());
  EXPECT_EQ(ports().chromecast.chromecastStatus(),
            ChromecastLinkStatus(ChromecastLinkStatus::Connected{"Remote"}));
  EXPECT_EQ(ports().chromecast.chromecastHIDIsPresent(), std::nullopt)
      << "the driver has not reported yet";
  EXPECT_EQ(ports().chromecast.selectedRemoteSupportsToggleVoice(),
            model().selectedRemoteVoiceCapabilities().supportsToggleVoice);
  EXPECT_FALSE(ports().connection.isStarted());
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheVoiceKeyWarningReachesTheWindowAsItsOwnValue) {
  EXPECT_EQ(ports().connection.voiceKeyCompatibilityWarning(), std::nullopt);
  // A connected remote whose HID monitor finds its device held by another tool, Karabiner-Elements
  // running.
  testbed.settings().preferences().customMappingEnabled = true;
  const lumaro::Uuid remote = testbed.settings().profiles().registerHIDRemote("aa01");
  testbed.settings().profiles().selectRemoteProfile(remote);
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
  ports().connection.refreshVoiceKeyCompatibilityWarning();
  EXPECT_EQ(ports().connection.voiceKeyCompatibilityWarning(),
            ConnectionVoiceKeyWarning::karabiner);
  monitor.onStatus(LocalizedMessage{"button_mapping.error.exclusive_access", {}});
  ports().connection.refreshVoiceKeyCompatibilityWarning();
  EXPECT_EQ(ports().connection.voiceKeyCompatibilityWarning(),
            ConnectionVoiceKeyWarning::otherInputTool);

  // Nothing connected: the recomputation clears it.
  remotes.showScreenshotConnection({}, connection);
  ports().connection.refreshVoiceKeyCompatibilityWarning();
  EXPECT_EQ(ports().connection.voiceKeyCompatibilityWarning(), std::nullopt);
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheMacMicrophoneInputIsStoredThroughTheCoordinator) {
  ports().audio.selectMacMicrophoneInput("mic-uid");
  EXPECT_EQ(testbed.settings().voiceAudio().macMicrophoneInputUID.get(), "mic-uid");
  ports().audio.updateOutputVolumePercent(2000);
  EXPECT_EQ(testbed.settings().voiceAudio().outputVolumePercent.get(), 1000)
      << "clamped by the coordinator";
}

TEST_F(BridgeAppModelSettingsCoordinatorsTest, TheVoicePanelAndTheLearningCardReachTheCoordinator) {
  EXPECT_EQ(ports().mapping.selectedRemoteVoiceCapabilities(), SelectedRemoteVoiceCapabilities{});
  RemoteDeviceProfile siri;
  siri.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000003");
  siri.model = XiaomiRemoteModel::appleSiriRemoteA2854;
  testbed.settings().profiles().remoteDeviceProfiles = {siri};
  testbed.settings().profiles().selectedRemoteProfileID = siri.id;
  EXPECT_EQ(ports().mapping.selectedRemoteVoiceCapabilities(),
            (SelectedRemoteVoiceCapabilities{false, true}))
      << "a Siri Remote that declared nothing has a touch surface";

  // Not connected: refused, and the status stays.
  const auto status = published().buttonGestureLearningStatus.get();
  EXPECT_FALSE(ports().mapping.startButtonGestureLearning());
  EXPECT_EQ(published().buttonGestureLearningStatus.get(), status);
  EXPECT_FALSE(log.linesStartingWith("BUTTON GESTURE LEARNING").empty());

  testbed.settings().voiceAudio().voiceFnTapModeEnabled = true;
  ports().mapping.setVoiceKeyMode(VoiceKeyMode::leftOption);
  EXPECT_EQ(testbed.settings().voiceAudio().voiceKeyMode.get(), VoiceKeyMode::leftOption);
  EXPECT_FALSE(testbed.settings().voiceAudio().voiceFnTapModeEnabled.get());
  ports().mapping.setVoiceFnTapModeEnabled(true);
  EXPECT_FALSE(testbed.settings().voiceAudio().voiceFnTapModeEnabled.get())
      << "kept off while not Fn";
  ports().mapping.setVoiceKeyMode(VoiceKeyMode::function);
  ports().mapping.setVoiceFnTapModeEnabled(true);
  EXPECT_TRUE(testbed.settings().voiceAudio().voiceFnTapModeEnabled.get());
}

}  // namespace
}  // namespace kestrune
