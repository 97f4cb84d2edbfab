#pragma once

// The adapters through which each role of the coordinator reaches the rest of it: one per role,
// made and wired once by the coordinator's assembly, each answering or forwarding to the
// coordinator's other roles. Main queue only; the assembly outlives them.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/audio_path/AudioPathPort.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotesPort.h"
#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemotePort.h"
#include "Kestrune/model/companion_remotes/CompanionRemotesPort.h"
#include "Kestrune/model/lifecycle/LifecyclePort.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFrontPort.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscriptsPort.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"

namespace kestrune {

class CoordinatorAssembly::AudioPathPortAdapter final : public AudioPathPort {
 public:
  explicit AudioPathPortAdapter(CoordinatorAssembly& assembly) : assembly_(assembly) {}

  bool started() const override;
  VirtualAudioActivity voiceActivity() const override;
  BluetoothBridgeCounts bluetoothBridgeCounts() const override;
  void stopMacMicrophone(MacMicrophoneFailure failure) override;
  void stopLongRecording(std::string_view reason) override;
  void outputReadinessDidChange() override;
  void startBluetoothDiscoveryIfNeeded() override;
  void systemEventWillApply(SystemAudioLifecycleEvent event) override;
  void systemSuspensionDidChange(bool suspended, std::string_view event) override;
  void resumeBluetoothConnectionCycles(std::string_view reason) override;
  void recoverBluetoothVoiceLink(std::string_view reason) override;

 private:
  CoordinatorAssembly& assembly_;
};

class CoordinatorAssembly::BluetoothRemotesPortAdapter final : public BluetoothRemotesPort {
 public:
  explicit BluetoothRemotesPortAdapter(CoordinatorAssembly& assembly) : assembly_(assembly) {}

  bool started() const override;
  bool systemSuspended() const override;
  std::set<lumaro::Uuid> connectedChromecastProfileIDs() const override;
  std::optional<bool> chromecastHIDPresent() const override;
  HIDPermissionSnapshot hidPermissions() const override;
  std::optional<std::string> hidMonitorStatusKey(const lumaro::Uuid& profileID) const override;
  std::set<lumaro::Uuid> hidConnectedProfileIDs() const override;
  bool voiceKeyNeutralized() const override;
  std::optional<bool> voiceMappingReadbackMatched() const override;
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override;
  void bridgeDidBecomeReady(bool newly) override;
  void lastReadyBridgeWentAway() override;
  void remoteBridgeWentAway(const lumaro::Uuid& identifier) override;
  void remotesDidConnect() override;
  void remotesDidDisconnect(bool sinceConnected) override;
  void bridgeDidStartVoice(XiaomiBluetoothBridge& bridge) override;
  void bridgeDidDecode(XiaomiBluetoothBridge& bridge,
                       std::span<const std::int16_t> samples) override;
  void bridgeDidStopVoice(XiaomiBluetoothBridge& bridge) override;
  void remoteSelectionWillChange(const lumaro::Uuid& profileID) override;
  void refreshAppleRemoteHIDStatus() override;
  void remoteProfilesDidMerge(const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) override;
  void reconnectChromecastRemote() override;

 private:
  CoordinatorAssembly& assembly_;
};

class CoordinatorAssembly::ButtonRoadPortAdapter final : public ButtonRoadPort {
 public:
  explicit ButtonRoadPortAdapter(CoordinatorAssembly& assembly) : assembly_(assembly) {}

  bool started() const override;
  int readyBluetoothBridgeCount() const override;
  XiaomiBluetoothBridge* selectedBluetoothBridge() const override;
  std::set<lumaro::Uuid> connectedSiriRemoteProfileIDs() const override;
  bool bluetoothVoiceActive() const override;
  bool mobileVoiceActive() const override;
  bool voiceKeyHeld() const override;
  void connectBluetoothIdentifier(const lumaro::Uuid& identifier) override;
  void selectRemoteProfile(const lumaro::Uuid& profileID) override;
  void remoteButtonReadinessDidChange() override;
  void openPrivacyPane(std::string_view anchor) override;
  void applyAudioSettings(std::string reason) override;
  bool audioOutputReady() const override;
  bool adoptReadyAudioOutput() override;
  std::string audioOutputDiagnosticState() const override;
  void configureAudioOutput(std::string reason,
                            std::function<void(bool ready)> completion) override;
  void voiceKeySettingsWillApply() override;
  bool releaseVoiceKey() override;
  void finishExplicitVoiceInputSourceSession() override;
  void startInputSourceMonitor() override;
  void stopInputSourceMonitor() override;
  bool voiceFnTapSessionBusy() const override;
  void enableVoiceFnTapSession() override;
  void disableVoiceFnTapSession(std::function<void()> completion) override;
  void showVoiceKeyMapping(bool mapped) override;
  void showVoiceShortcutStatus(std::string key) override;
  std::optional<std::uint64_t> beginVoiceTargetSwitch(
      const ConfiguredButtonAction& configured,
      const std::optional<CustomApplicationProfile>& profile) override;
  void failVoiceTargetSwitch(std::uint64_t operation) override;
  void syncChromecastRuntime() override;
  void refreshK4HCIAvailability(const HIDPermissionSnapshot& permissions) override;
  void remoteButtonInteractionsCancelled(const std::optional<lumaro::Uuid>& device,
                                         bool companionSources, std::string_view reason) override;
  void cancelPendingGestureSteps() override;

 private:
  CoordinatorAssembly& assembly_;
};

class CoordinatorAssembly::ChromecastRemotePortAdapter final : public ChromecastRemotePort {
 public:
  explicit ChromecastRemotePortAdapter(CoordinatorAssembly& assembly) : assembly_(assembly) {}

  bool started() const override;
  bool systemSuspended() const override;
  bool voiceBusy() const override;
  void voiceDidStart() override;
  void voiceSamples(std::span<const std::int16_t> samples) override;
  void endVoice(const ChromecastVoiceEndReason& reason) override;
  void ensureOutputReady(std::string_view reason) override;
  void updateClosedDisplayRemoteInputMonitoring() override;
  void reconcileClosedDisplayRemoteInput() override;
  void publishSystemDeviceName(const lumaro::Uuid& profileID, std::string name) override;
  void selectRemoteProfile(const lumaro::Uuid& profileID) override;
  void refreshBluetoothPresentation() override;
  void remoteCardsMayHaveChanged() override;
  bool prepareNativeKeys(const std::vector<std::uint64_t>& sources) override;
  void restoreNativeKeys() override;
  bool nativeKeysPrepared() const override;
  HIDPermissionSnapshot currentHIDPermissions() const override;
  void markRemoteButtonsReady(const lumaro::Uuid& profileID) override;
  void forgetRemoteButtonReadiness(const lumaro::Uuid& profileID) override;
  void noteRemoteButtonPress(RemoteButton button) override;
  std::optional<lumaro::Uuid> buttonGestureLearningProfileID() const override;
  void cancelButtonGestureLearning(std::string_view reason) override;
  bool handleButtonGestureLearning(RemoteButtonPhase phase, RemoteButton button,
                                   const lumaro::Uuid& profileID) override;
  void handleConfiguredButtonInteraction(RemoteButtonPhase phase, RemoteButton button,
                                         const lumaro::Uuid& profileID, const std::string& source,
                                         ActionPerformer perform) override;
  void cancelConfiguredButtonInteractions(const std::string& source,
                                          std::string_view reason) override;
  bool performButtonProfileBoundAction(const lumaro::Uuid& profileID, RemoteButton button,
                                       ButtonTrigger trigger, std::string_view source) override;
  bool performInternalAction(ButtonAction action, std::string_view source) override;
  bool performExternalConfiguredAction(const ConfiguredButtonAction& configured) override;

 private:
  CoordinatorAssembly& assembly_;
};

class CoordinatorAssembly::CompanionRemotesPortAdapter final : public CompanionRemotesPort {
 public:
  explicit CompanionRemotesPortAdapter(CoordinatorAssembly& assembly) : assembly_(assembly) {}

  bool started() const override;
  bool nearbyVoiceActive() const override;
  bool siriRemoteConnected() const override;
  bool chromecastRemoteConnected() const override;
  void requestVoiceStart(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion) override;
  void requestVoiceStart(MobileVoiceSource source,
                         std::function<void(bool started)> completion) override;
  void stopVoice(MobileVoiceSource source, std::string_view reason) override;
  void receiveAudio(std::span<const std::int16_t> samples, MobileVoiceSource source) override;
  void stopNearbyVoice() override;
  bool performButtonProfileBoundAction(const std::optional<lumaro::Uuid>& profileID,
                                       RemoteButton button, ButtonTrigger trigger,
                                       std::string_view source) override;
  bool performInternalAction(ButtonAction action, std::string_view source) override;
  bool performExternalConfiguredAction(const ConfiguredButtonAction& configured) override;

 private:
  CoordinatorAssembly& assembly_;
};

class CoordinatorAssembly::MacMicrophoneFrontPortAdapter final : public MacMicrophoneFrontPort {
 public:
  explicit MacMicrophoneFrontPortAdapter(CoordinatorAssembly& assembly) : assembly_(assembly) {}

  bool systemSuspended() const override;
  bool otherVoiceBusy() const override;
  bool voiceActive() const override;
  bool startVoice() override;
  void stopVoice() override;
  void deliverAudio(std::span<const std::int16_t> samples) override;
  std::optional<std::string> voiceOperationID() const override;
  bool adoptReadyOutput() override;
  std::string outputDiagnosticState() const override;
  void configureOutput(std::string reason, std::function<void(bool ready)> completion) override;
  void releaseOutputIfUnused(std::string_view reason) override;

 private:
  CoordinatorAssembly& assembly_;
};

class CoordinatorAssembly::RecordingsAndTranscriptsPortAdapter final
    : public RecordingsAndTranscriptsPort {
 public:
  explicit RecordingsAndTranscriptsPortAdapter(CoordinatorAssembly& assembly)
      : assembly_(assembly) {}

  std::optional<std::uint64_t> takeTranscriptObservation(const lumaro::Uuid& sessionID) override;

 private:
  CoordinatorAssembly& assembly_;
};

class CoordinatorAssembly::LifecyclePortAdapter final : public LifecyclePort {
 public:
  explicit LifecyclePortAdapter(CoordinatorAssembly& assembly) : assembly_(assembly) {}

  void startRoads() override;
  void endButtonInteractions(std::string_view reason) override;
  void stopHelpers() override;
  void stopRoads() override;

 private:
  CoordinatorAssembly& assembly_;
};

class CoordinatorAssembly::VoiceRoadPortAdapter final : public VoiceRoadPort {
 public:
  explicit VoiceRoadPortAdapter(CoordinatorAssembly& assembly) : assembly_(assembly) {}

  VirtualAudioOutput& output() override;
  bool isSystemSuspended() const override;
  bool ensureVirtualAudioOutputReady(std::string_view reason) override;
  void configureOutputForWaitingVoiceStart(const std::string& reason,
                                           const std::function<void(bool ready)>& finish) override;
  void releaseVirtualAudioOutputIfUnused(std::string_view reason,
                                         bool allowingIdleBridgeRelease) override;
  void cancelVirtualAudioReleaseIfPending(std::string_view trigger,
                                          std::string_view cause) override;
  void scheduleIdleVirtualAudioRelease() override;
  void reconcileClosedDisplayRemoteInput() override;
  void cancelTestToneIfNeeded(const LocalizedMessage& statusMessage,
                              std::string_view logReason) override;
  std::optional<lumaro::Uuid> bluetoothIdentifier(
      const XiaomiBluetoothBridge& bridge) const override;
  XiaomiBluetoothBridge* liveBluetoothBridge(std::uint64_t serial) const override;
  std::optional<std::uint64_t> bluetoothBridgeSerial(
      const XiaomiBluetoothBridge& bridge) const override;
  std::optional<lumaro::Uuid> activateRemoteProfile(XiaomiBluetoothBridge& bridge) override;
  const RemoteVoiceFunctionMapper& voiceFunctionMapper() const override;
  bool nativeEventTapRunning() const override;
  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override;
  void resumeDeferredHIDMonitorRebuild() override;
  void longRecordingVoiceDidStart() override;
  void longRecordingVoiceDidStop() override;
  bool finishRequestedLongRecording(std::string_view reason) override;
  RecordingAssetCoordinator& recording() override;
  TranscriptCaptureCoordinator& transcriptCapture() override;
  ChromecastFeatureIntegration& chromecastFeature() override;
  void refreshK4HCIAvailability() override;
  void stopMacMicrophone(MacMicrophoneFailure failure) override;
  void macMicrophoneVoiceDrained(bool normally) override;
  void updateNearbyRemoteLifecycle(std::string_view reason) override;

 private:
  CoordinatorAssembly& assembly_;
};

}  // namespace kestrune
