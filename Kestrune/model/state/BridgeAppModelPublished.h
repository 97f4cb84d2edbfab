#pragma once

// The coordinator's observable state: every property the windows, the status item and the
// application delegate read and subscribe to, with its value before the coordinator first
// changes it. The coordinator owns the one instance and alone assigns; everyone else reaches it
// through BridgeAppModel::published(), which is const. Main queue only.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/companion/PhoneRemoteSessionState.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/VoiceSessionWarningLevel.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/siri_remote/SiriRemoteDeclaredCapabilities.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "LumaroMacRemoteCore/PhoneRemoteInvitation.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"

namespace kestrune {

struct BridgeAppModelPublished {
  template <class T>
  using P = lumaro::Published<T>;

  // The remote connection, the button road and the virtual output.
  P<LocalizedMessage> connectionStatus{LocalizedMessage{"bluetooth.status.initializing", {}}};
  P<LocalizedMessage> hidStatus{LocalizedMessage{"button_mapping.status.disabled", {}}};
  P<LocalizedMessage> audioStatus{LocalizedMessage{"audio.output.none_selected", {}}};
  P<bool> isStreaming{false};
  P<VoiceSessionWarningLevel> voiceSessionWarningLevel{VoiceSessionWarningLevel::none};
  P<bool> isConnected{false};
  P<bool> isVoiceTriggerEnabled{false};
  P<std::set<RemoteButton>> activeRemoteButtons{};
  P<RemoteButtonGestureLearningStatus> buttonGestureLearningStatus{};
  P<std::optional<RemoteButtonGestureLearningResult>> buttonGestureLearningResult{};
  P<std::set<std::string>> activeChromecastControlIDs{};
  P<std::optional<RemoteButton>> lastRemoteButtonPress{};
  P<std::set<lumaro::Uuid>> connectedRemoteProfileIDs{};
  P<std::map<lumaro::Uuid, int>> remoteBatteryLevels{};
  P<std::map<lumaro::Uuid, RemotePowerState>> remotePowerStates{};
  P<std::map<lumaro::Uuid, RemoteFunctionReadiness>> remoteButtonReadiness{};
  P<std::map<lumaro::Uuid, std::string>> remoteSystemDeviceNames{};
  // Audio devices and the Mac microphone.
  P<std::vector<AudioDeviceInfo>> audioDevices{};
  P<std::vector<AudioDeviceInfo>> macMicrophoneDevices{};
  P<MacMicrophoneSessionState> macMicrophoneState{MacMicrophoneSessionState::idle()};
  P<bool> macMicrophoneShortcutAvailable{true};
  P<bool> macMicrophoneEnabled{false};
  // Test tone, output and voice sources.
  P<LocalizedMessage> testToneStatus{LocalizedMessage{"audio.output.none_selected", {}}};
  P<bool> isPlayingTestTone{false};
  P<bool> isAudioOutputReady{false};
  P<bool> hasReceivedCurrentVoiceSamples{false};
  P<std::optional<UsageEventSource>> activeVoiceSource{};
  // Companion remotes.
  P<std::optional<MobileRemoteButtonObservation>> lastMobileRemoteButtonObservation{};
  P<bool> isPhoneRemoteConnectionEnabled{false};
  P<bool> isPhoneRemoteConnected{false};
  P<bool> isWatchRemoteConnected{false};
  P<std::optional<lumaro_mac_remote_core::PhoneRemoteInvitation>> phoneRemoteInvitation{};
  P<PhoneRemoteSessionState> phoneRemoteState{PhoneRemoteSessionState::idle};
  P<lumaro_mac_remote_core::WebRemoteSessionState> webRemoteState{};
  // Voice key, transcripts and recordings.
  P<LocalizedMessage> voiceShortcutStatus{LocalizedMessage{"voice_button.status.preparing", {}}};
  P<std::optional<VoiceKeyCompatibilityWarning>> voiceKeyCompatibilityWarning{};
  P<std::vector<TranscriptRecord>> transcriptRecords{};
  P<std::vector<RecordingAssetManifest>> recordingAssets{};
  P<std::optional<RecordingPlaybackFailure>> recordingPlaybackError{};
  P<std::optional<lumaro::Uuid>> recordingPlaybackAssetID{};
  P<bool> isRecordingPlaybackPlaying{false};
  P<std::map<lumaro::Uuid, RemoteConnectionRecoveryStatus>> remoteRecoveryStates{};
  // Siri Remote and Chromecast remote.
  P<std::string> siriRemoteAudioStatus{std::string(kSiriRemoteAudioDisabled)};
  P<ChromecastLinkStatus> chromecastStatus{};
  P<K4T4THCIStatus> k4HCIStatus{K4T4THCIStatus::disabled};
  P<ChromecastDeclaredCapabilities> chromecastDeclaredCapabilities{};
  P<SiriRemoteDeclaredCapabilities> siriDeclaredCapabilities{};
  P<bool> isChromecastVoiceActive{false};

  static constexpr std::string_view kSiriRemoteAudioDisabled = "disabled";
  static constexpr std::string_view kSiriRemoteAudioNeedsUserAction =
      "unavailable:authorization_user_action_required";

  // Calls `visit(name, property)` for every property above, in declaration order.
  template <class Self, class Visit>
  static void forEachProperty(Self& self, Visit&& visit);
};

template <class Self, class Visit>
void BridgeAppModelPublished::forEachProperty(Self& self, Visit&& visit) {
#define LUMARO_VISIT_PUBLISHED(name) visit(std::string_view(#name), self.name)
  LUMARO_VISIT_PUBLISHED(connectionStatus);
  LUMARO_VISIT_PUBLISHED(hidStatus);
  LUMARO_VISIT_PUBLISHED(audioStatus);
  LUMARO_VISIT_PUBLISHED(isStreaming);
  LUMARO_VISIT_PUBLISHED(voiceSessionWarningLevel);
  LUMARO_VISIT_PUBLISHED(isConnected);
  LUMARO_VISIT_PUBLISHED(isVoiceTriggerEnabled);
  LUMARO_VISIT_PUBLISHED(activeRemoteButtons);
  LUMARO_VISIT_PUBLISHED(buttonGestureLearningStatus);
  LUMARO_VISIT_PUBLISHED(buttonGestureLearningResult);
  LUMARO_VISIT_PUBLISHED(activeChromecastControlIDs);
  LUMARO_VISIT_PUBLISHED(lastRemoteButtonPress);
  LUMARO_VISIT_PUBLISHED(connectedRemoteProfileIDs);
  LUMARO_VISIT_PUBLISHED(remoteBatteryLevels);
  LUMARO_VISIT_PUBLISHED(remotePowerStates);
  LUMARO_VISIT_PUBLISHED(remoteButtonReadiness);
  LUMARO_VISIT_PUBLISHED(remoteSystemDeviceNames);
  LUMARO_VISIT_PUBLISHED(audioDevices);
  LUMARO_VISIT_PUBLISHED(macMicrophoneDevices);
  LUMARO_VISIT_PUBLISHED(macMicrophoneState);
  LUMARO_VISIT_PUBLISHED(macMicrophoneShortcutAvailable);
  LUMARO_VISIT_PUBLISHED(macMicrophoneEnabled);
  LUMARO_VISIT_PUBLISHED(testToneStatus);
  LUMARO_VISIT_PUBLISHED(isPlayingTestTone);
  LUMARO_VISIT_PUBLISHED(isAudioOutputReady);
  LUMARO_VISIT_PUBLISHED(hasReceivedCurrentVoiceSamples);
  LUMARO_VISIT_PUBLISHED(activeVoiceSource);
  LUMARO_VISIT_PUBLISHED(lastMobileRemoteButtonObservation);
  LUMARO_VISIT_PUBLISHED(isPhoneRemoteConnectionEnabled);
  LUMARO_VISIT_PUBLISHED(isPhoneRemoteConnected);
  LUMARO_VISIT_PUBLISHED(isWatchRemoteConnected);
  LUMARO_VISIT_PUBLISHED(phoneRemoteInvitation);
  LUMARO_VISIT_PUBLISHED(phoneRemoteState);
  LUMARO_VISIT_PUBLISHED(webRemoteState);
  LUMARO_VISIT_PUBLISHED(voiceShortcutStatus);
  LUMARO_VISIT_PUBLISHED(voiceKeyCompatibilityWarning);
  LUMARO_VISIT_PUBLISHED(transcriptRecords);
  LUMARO_VISIT_PUBLISHED(recordingAssets);
  LUMARO_VISIT_PUBLISHED(recordingPlaybackError);
  LUMARO_VISIT_PUBLISHED(recordingPlaybackAssetID);
  LUMARO_VISIT_PUBLISHED(isRecordingPlaybackPlaying);
  LUMARO_VISIT_PUBLISHED(remoteRecoveryStates);
  LUMARO_VISIT_PUBLISHED(siriRemoteAudioStatus);
  LUMARO_VISIT_PUBLISHED(chromecastStatus);
  LUMARO_VISIT_PUBLISHED(k4HCIStatus);
  LUMARO_VISIT_PUBLISHED(chromecastDeclaredCapabilities);
  LUMARO_VISIT_PUBLISHED(siriDeclaredCapabilities);
  LUMARO_VISIT_PUBLISHED(isChromecastVoiceActive);
#undef LUMARO_VISIT_PUBLISHED
}

}  // namespace kestrune
