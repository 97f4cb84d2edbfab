#pragma once

// The voice road's port as a test scripts it: the output is a real virtual output over the
// simulated host's engine, the voice-key mapper a real one over the host's HID services, the
// Chromecast facade a scripted fake, and the recording and transcript capture real ones that
// stay switched off. Every other step asked of the other roles is recorded as a line
// ("applyHIDSettings false true", "releaseVirtualAudioOutputIfUnused voice_stop"); a start that
// waits for the output waits in `pendingOutputConfigurations` until the test answers it. What
// the Bluetooth remotes know of a bridge is what `bridges` says.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/voice_session/CapturedTranscript.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "Kestrune/voice_session/TranscriptCaptureCoordinator.h"
#include "Kestrune/voice_session/TranscriptCaptureSnapshot.h"
#include "tests/support/model/FakeChromecastFeature.h"

namespace kestrune::test {

class RecordingVoiceRoadPort final : public VoiceRoadPort {
 public:
  struct BridgeRecord {
    lumaro::Uuid identifier;
    std::uint64_t serial = 0;
    std::optional<lumaro::Uuid> profileID;
  };

  // The dependencies outlive the port.
  explicit RecordingVoiceRoadPort(BridgeAppModelDependencies& dependencies)
      : dependencies_(dependencies),
        engineQueue_(dependencies.makeWorkQueue(VirtualAudioOutput::kEngineQueueLabel)),
        output_(VirtualAudioOutput::Services{
            .catalog = dependencies.audioDevices,
            .engines = dependencies.platform.audioOutputEngines,
            .engineQueue = *engineQueue_,
            .mainQueue = dependencies.mainQueue,
            .clock = dependencies.mainQueue.clock(),
        }),
        mapper_(RemoteVoiceFunctionMapper::xiaomiServiceProvider(
            dependencies.platform.hidEventSystem)) {}

  bool systemSuspended = false;
  // Whether ensureVirtualAudioOutputReady finds the output ready.
  bool outputEnsured = true;
  std::map<const XiaomiBluetoothBridge*, BridgeRecord> bridges;
  std::vector<std::function<void(bool)>> pendingOutputConfigurations;
  std::vector<std::string> calls;
  FakeChromecastFeature chromecast;

  RemoteVoiceFunctionMapper& mapper() { return mapper_; }

  VirtualAudioOutput& output() override { return output_; }
  bool isSystemSuspended() const override { return systemSuspended; }
  bool ensureVirtualAudioOutputReady(std::string_view reason) override {
    calls.push_back("ensureVirtualAudioOutputReady " + std::string(reason));
    return outputEnsured;
  }
  void configureOutputForWaitingVoiceStart(const std::string& reason,
                                           const std::function<void(bool)>& finish) override {
    calls.push_back("configureOutputForWaitingVoiceStart " + reason);
    pendingOutputConfigurations.push_back(finish);
  }
  void releaseVirtualAudioOutputIfUnused(std::string_view reason, bool) override {
    calls.push_back("releaseVirtualAudioOutputIfUnused " + std::string(reason));
  }
  void cancelVirtualAudioReleaseIfPending(std::string_view trigger, std::string_view) override {
    calls.push_back("cancelVirtualAudioReleaseIfPending " + std::string(trigger));
  }
  void scheduleIdleVirtualAudioRelease() override {
    calls.emplace_back("scheduleIdleVirtualAudioRelease");
  }
  void reconcileClosedDisplayRemoteInput() override {}
  void cancelTestToneIfNeeded(const LocalizedMessage&, std::string_view) override {}

  std::optional<lumaro::Uuid> bluetoothIdentifier(
      const XiaomiBluetoothBridge& bridge) const override {
    const auto found = bridges.find(&bridge);
    return found == bridges.end() ? std::nullopt : std::optional(found->second.identifier);
  }
  XiaomiBluetoothBridge* liveBluetoothBridge(std::uint64_t serial) const override {
    for (const auto& [bridge, record] : bridges) {
      if (record.serial == serial) {
        return const_cast<XiaomiBluetoothBridge*>(bridge);
      }
    }
    return nullptr;
  }
  std::optional<std::uint64_t> bluetoothBridgeSerial(
      const XiaomiBluetoothBridge& bridge) const override {
    const auto found = bridges.find(&bridge);
    return found == bridges.end() ? std::nullopt : std::optional(found->second.serial);
  }
  std::optional<lumaro::Uuid> activateRemoteProfile(XiaomiBluetoothBridge& bridge) override {
    calls.emplace_back("activateRemoteProfile");
    const auto found = bridges.find(&bridge);
    return found == bridges.end() ? std::nullopt : found->second.profileID;
  }

  const RemoteVoiceFunctionMapper& voiceFunctionMapper() const override { return mapper_; }
  bool nativeEventTapRunning() const override { return false; }
  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override {
    calls.push_back(std::string("applyHIDSettings ") +
                    (allowVoiceKeyModeFallback ? "true " : "false ") +
                    (restartSiriRemote ? "true" : "false"));
  }
  void resumeDeferredHIDMonitorRebuild() override {}
  void longRecordingVoiceDidStart() override { calls.emplace_back("longRecordingVoiceDidStart"); }
  void longRecordingVoiceDidStop() override { calls.emplace_back("longRecordingVoiceDidStop"); }
  bool finishRequestedLongRecording(std::string_view) override { return false; }

  RecordingAssetCoordinator& recording() override {
    if (!recording_) {
      recording_ = std::make_unique<RecordingAssetCoordinator>(
          RecordingAssetCoordinator::Services{
              .store = dependencies_.recordingAssetStore,
              .audioFiles = dependencies_.platform.audioFiles,
              .clock = dependencies_.mainQueue.clock(),
              .writerQueues = dependencies_.makeWorkQueue,
              .currentCalendar = {},
          },
          [] { return false; }, [](const RecordingAssetManifest&) {});
    }
    return *recording_;
  }
  TranscriptCaptureCoordinator& transcriptCapture() override {
    if (!transcriptCapture_) {
      transcriptCapture_ = std::make_unique<TranscriptCaptureCoordinator>(
          TranscriptCaptureCoordinator::Timing{}, [] { return false; }, dependencies_.mainQueue,
          dependencies_.mainQueue.clock(),
          [] { return std::optional<TranscriptCaptureSnapshot>(); }, [](CapturedTranscript) {});
    }
    return *transcriptCapture_;
  }

  ChromecastFeatureIntegration& chromecastFeature() override { return chromecast; }
  void refreshK4HCIAvailability() override { calls.emplace_back("refreshK4HCIAvailability"); }
  void stopMacMicrophone(MacMicrophoneFailure) override { calls.emplace_back("stopMacMicrophone"); }
  void macMicrophoneVoiceDrained(bool normally) override {
    calls.push_back(std::string("macMicrophoneVoiceDrained ") + (normally ? "true" : "false"));
  }
  void updateNearbyRemoteLifecycle(std::string_view reason) override {
    calls.push_back("updateNearbyRemoteLifecycle " + std::string(reason));
  }

 private:
  BridgeAppModelDependencies& dependencies_;
  std::unique_ptr<lumaro::WorkQueue> engineQueue_;
  VirtualAudioOutput output_;
  RemoteVoiceFunctionMapper mapper_;
  std::unique_ptr<RecordingAssetCoordinator> recording_;
  std::unique_ptr<TranscriptCaptureCoordinator> transcriptCapture_;
};

}  // namespace kestrune::test
