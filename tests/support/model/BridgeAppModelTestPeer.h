#pragma once

// The one way tests reach inside the coordinator: its state structs, its published properties
// as the coordinator itself assigns them, and its collaborators. Tests arrange and read state
// through it; the coordinator has no setters for them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/BridgeAppModelRoles.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"

namespace kestrune {

class BridgeAppModelTestPeer {
 public:
  explicit BridgeAppModelTestPeer(BridgeAppModel& model) : model_(model) {}

  BridgeAppModel& model() { return model_; }

  // The published properties, assignable as the coordinator's own members assign them.
  BridgeAppModelPublished& published() { return *model_.published_; }

  VoiceKeySessionState& voiceKey() { return *model_.voiceKey_; }
  CompanionVoiceState& companion() { return *model_.companion_; }
  BluetoothVoiceState& bluetooth() { return *model_.bluetoothVoice_; }
  SiriRemoteState& siriRemote() { return *model_.siriRemote_; }
  ChromecastVoiceState& chromecast() { return *model_.chromecast_; }

  // A started coordinator without the start's side effects, for the voice road's tests.
  void markStarted() { model_.lifecycle_->markStarted(); }

  // Members the coordinator's roles call on one another.
  void startPhoneVoiceAfterAudioReady(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion) {
    model_.startPhoneVoiceAfterAudioReady(source, std::move(completion));
  }

  // The companion voice road.
  void requestPhoneVoiceStart(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion) {
    model_.requestPhoneVoiceStart(source, std::move(completion));
  }
  void requestPhoneVoiceStart(MobileVoiceSource source, std::function<void(bool)> completion) {
    model_.requestPhoneVoiceStart(source, std::move(completion));
  }
  void finishMobileVoiceConfiguration(MobileVoiceSource source, bool success) {
    model_.finishMobileVoiceConfiguration(source, success);
  }
  lumaro_mac_remote_core::RemoteVoiceStartResult startPhoneVoice(MobileVoiceSource source) {
    return model_.startPhoneVoice(source);
  }
  void recordVoiceSessionCompletion(std::string operationID, std::string source,
                                    std::optional<std::string> remoteModelFamily,
                                    std::optional<lumaro::Date> startedAt,
                                    std::int64_t receivedSamples, std::int64_t failureCount,
                                    std::string stopReason) {
    model_.recordVoiceSessionCompletion(std::move(operationID), std::move(source),
                                        std::move(remoteModelFamily), startedAt, receivedSamples,
                                        failureCount, std::move(stopReason));
  }
  void receivePhoneAudio(std::span<const std::int16_t> samples, MobileVoiceSource source) {
    model_.receivePhoneAudio(samples, source);
  }
  void stopPhoneVoice(MobileVoiceSource source, std::string_view reason) {
    model_.stopPhoneVoice(source, reason);
  }

  bool releaseVoiceKeyIfNeeded(std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) {
    return model_.releaseVoiceKeyIfNeeded(std::move(audioDiagnostic));
  }
  // The voice key and the voice session.
  bool updateVoiceKeyState(bool streaming, bool forceSoftware, VoiceFunctionKeyLatch::Owner owner,
                           std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic = nullptr) {
    return model_.updateVoiceKeyState(streaming, forceSoftware, owner, std::move(audioDiagnostic));
  }
  void forceHardwareVoiceKeyRelease(VoiceKeyMode mode,
                                    std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) {
    model_.forceHardwareVoiceKeyRelease(mode, std::move(audioDiagnostic));
  }
  void beginVoiceSessionIfNeeded(std::optional<std::uint64_t> audioDiagnosticOperationID) {
    model_.beginVoiceSessionIfNeeded(audioDiagnosticOperationID);
  }
  void endVoiceSessionIfNeeded(bool flushAudio) { model_.endVoiceSessionIfNeeded(flushAudio); }
  void recordVoiceAudioReceipt(std::size_t samples, VoiceAudioDeliveryRoute route) {
    model_.recordVoiceAudioReceipt(samples, route);
  }
  void startVoiceSessionWarningTracking(XiaomiRemoteModel model) {
    model_.startVoiceSessionWarningTracking(model);
  }
  UsageEventSource currentVoiceUsageSource() const { return model_.currentVoiceUsageSource(); }

  // The voice-input helpers and what the Fn-tap session does through the coordinator.
  VoiceFnTapOperations voiceFnTapOperations() { return model_.voiceFnTapOperations(); }
  VoiceFnTapSessionController& voiceFnTapSession() { return model_.voiceFnTapSession(); }
  PreferredInputSourceMonitor& preferredInputSourceMonitor() {
    return model_.preferredInputSourceMonitor();
  }
  VoiceInputDestinationCoordinator& voiceInputDestinationCoordinator() {
    return model_.voiceInputDestinationCoordinator();
  }
  VoiceTargetActivityMonitor& voiceTargetActivityMonitor() {
    return model_.voiceTargetActivityMonitor();
  }
  void handleVoiceInputDestinationState(const VoiceInputDestinationState& state) {
    model_.handleVoiceInputDestinationState(state);
  }
  void handleVoiceTargetInterruption(VoiceTargetActivityInterruption interruption) {
    model_.handleVoiceTargetInterruption(interruption);
  }

  // The audio path's and the Bluetooth remotes' operations.
  AudioPath& audioPath() { return model_.roles().audioPath; }
  BluetoothRemotes& bluetoothRemotes() { return model_.roles().bluetoothRemotes; }
  VirtualAudioOutput& audioOutput() { return audioPath().output(); }
  bool hasPreferredInputSourceMonitor() const {
    return model_.preferredInputSourceMonitor_ != nullptr;
  }

  // The Chromecast voice road.
  void completeChromecastVoiceStop(std::uint64_t operation, std::int64_t deliveryGeneration,
                                   const ChromecastVoiceEndReason& reason,
                                   VirtualAudioDrainOutcome outcome) {
    model_.completeChromecastVoiceStop(operation, deliveryGeneration, reason, outcome);
  }

  // What a bridge reports of its voice, as the voice road receives it from the Bluetooth remotes.
  void bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge& bridge) {
    model_.bluetoothBridgeDidStartVoice(bridge);
  }
  void bluetoothBridgeDidDecode(XiaomiBluetoothBridge& bridge,
                                std::span<const std::int16_t> samples) {
    model_.bluetoothBridgeDidDecode(bridge, samples);
  }
  void bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge& bridge) {
    model_.bluetoothBridgeDidStopVoice(bridge);
  }
  void flushPendingCommandVoiceAudio(XiaomiBluetoothBridge& bridge) {
    model_.flushPendingCommandVoiceAudio(bridge);
  }

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
