#pragma once

// The one way the coordinator's tests reach inside it: the two published properties no operation
// changes, a started coordinator without the start's side effects, and, through the voice road's
// test port, the road's state and inner steps that its operations do not reach. The rest, the
// voice road's own operations and queries included, goes through the coordinator's public
// members, its assembly's roles and the simulated host.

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
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadTestPort.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/siri_remote/SiriRemoteDeclaredCapabilities.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"

namespace kestrune {

class BridgeAppModelTestPeer {
 public:
  // `roles` are the roles of the coordinator's assembly.
  BridgeAppModelTestPeer(BridgeAppModel& model, BridgeAppModelRoles roles)
      : model_(model), roles_(roles) {}

  BridgeAppModel& model() { return model_; }

  // The two published properties that no operation of the system changes, yet that the
  // coordinator reads: a test tone that plays (the stop cancels it) and what a Siri Remote
  // declared (the voice controls read it). Every other published property is reached through
  // the coordinator's public members, its roles' operations or the simulated host.
  void showTestTonePlaying() { published().isPlayingTestTone = true; }
  void declareSiriRemoteCapabilities(SiriRemoteDeclaredCapabilities capabilities) {
    published().siriDeclaredCapabilities = capabilities;
  }

  // The voice road's state, for the cases that arrange or read what its operations and queries
  // do not reach: a press still waiting, a latch with no key held, a delivery generation.
  VoiceKeySessionState& voiceKey() { return voiceRoad().voiceKeyState(); }
  CompanionVoiceState& companion() { return voiceRoad().companionState(); }
  BluetoothVoiceState& bluetooth() { return voiceRoad().bluetoothVoiceState(); }
  SiriRemoteState& siriRemote() { return voiceRoad().siriRemoteState(); }
  ChromecastVoiceState& chromecast() { return voiceRoad().chromecastState(); }
  VoicePreroll& preroll() { return voiceRoad().voicePreroll(); }

  // A started coordinator without the start's side effects, for the voice road's tests.
  void markStarted() {
    LifecycleTestPort& lifecycle = roles_.lifecycle;
    lifecycle.markStarted();
  }

  // The voice road's inner steps, for the cases that take one of them alone.
  void finishMobileVoiceConfiguration(MobileVoiceSource source, bool success) {
    voiceRoad().finishMobileVoiceConfiguration(source, success);
  }
  void recordVoiceSessionCompletion(std::string operationID, std::string source,
                                    std::optional<std::string> remoteModelFamily,
                                    std::optional<lumaro::Date> startedAt,
                                    std::int64_t receivedSamples, std::int64_t failureCount,
                                    std::string stopReason) {
    voiceRoad().recordVoiceSessionCompletion(std::move(operationID), std::move(source),
                                             std::move(remoteModelFamily), startedAt,
                                             receivedSamples, failureCount, std::move(stopReason));
  }
  bool updateVoiceKeyState(bool streaming, bool forceSoftware, VoiceFunctionKeyLatch::Owner owner,
                           std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic = nullptr) {
    return voiceRoad().updateVoiceKeyState(streaming, forceSoftware, owner,
                                           std::move(audioDiagnostic));
  }
  void forceHardwareVoiceKeyRelease(VoiceKeyMode mode,
                                    std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) {
    voiceRoad().forceHardwareVoiceKeyRelease(mode, std::move(audioDiagnostic));
  }
  void beginVoiceSessionIfNeeded(std::optional<std::uint64_t> audioDiagnosticOperationID) {
    voiceRoad().beginVoiceSessionIfNeeded(audioDiagnosticOperationID);
  }
  void endVoiceSessionIfNeeded(bool flushAudio) { voiceRoad().endVoiceSessionIfNeeded(flushAudio); }
  void recordVoiceAudioReceipt(std::size_t samples, VoiceAudioDeliveryRoute route) {
    voiceRoad().recordVoiceAudioReceipt(samples, route);
  }
  void startVoiceSessionWarningTracking(XiaomiRemoteModel model) {
    voiceRoad().startVoiceSessionWarningTracking(model);
  }
  UsageEventSource currentVoiceUsageSource() { return voiceRoad().currentVoiceUsageSource(); }
  VoiceFnTapOperations& voiceFnTapOperations() { return voiceRoad().voiceFnTapOperations(); }
  void handleVoiceInputDestinationState(const VoiceInputDestinationState& state) {
    voiceRoad().handleVoiceInputDestinationState(state);
  }
  void handleVoiceTargetInterruption(VoiceTargetActivityInterruption interruption) {
    voiceRoad().handleVoiceTargetInterruption(interruption);
  }
  void completeChromecastVoiceStop(std::uint64_t operation, std::int64_t deliveryGeneration,
                                   const ChromecastVoiceEndReason& reason,
                                   VirtualAudioDrainOutcome outcome) {
    voiceRoad().completeChromecastVoiceStop(operation, deliveryGeneration, reason, outcome);
  }

  void flushPendingCommandVoiceAudio(XiaomiBluetoothBridge& bridge) {
    voiceRoad().flushPendingCommandVoiceAudio(bridge);
  }

 private:
  BridgeAppModelPublished& published() {
    return const_cast<BridgeAppModelPublished&>(model_.published());
  }
  // The voice road through the port its tests use; the peer is no friend of any role.
  VoiceRoadTestPort& voiceRoad() { return roles_.voiceRoad; }

  BridgeAppModel& model_;
  BridgeAppModelRoles roles_;
};

}  // namespace kestrune
