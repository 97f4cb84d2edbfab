#pragma once

// What the voice road needs of the rest of the coordinator: the audio path's output, which every
// voice source plays into, with its readiness, configuration, release and test tone; the
// Bluetooth remotes' names for a bridge; the button road's voice-key mapping, HID settings and
// long recording; the recording and the transcript capture of the session; the Chromecast
// remote's HCI channel and voice session; the Mac microphone's capture and the nearby remotes'
// lifecycle. The coordinator hands the role an adapter over its other roles; tests a recording
// fake. Main queue only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Uuid.h"

namespace kestrune {

class ChromecastFeatureIntegration;
class RecordingAssetCoordinator;
class RemoteVoiceFunctionMapper;
class TranscriptCaptureCoordinator;
class VirtualAudioOutput;
class XiaomiBluetoothBridge;
enum class MacMicrophoneFailure;
struct LocalizedMessage;

class VoiceRoadPort {
 public:
  virtual ~VoiceRoadPort() = default;

  // ---- The audio path ----

  virtual VirtualAudioOutput& output() = 0;
  virtual bool isSystemSuspended() const = 0;
  // Publishes the output's readiness, configuring a stale one; true when it was ready.
  virtual bool ensureVirtualAudioOutputReady(std::string_view reason) = 0;
  // Completes a waiting start at once when the output has become ready, else once a
  // configuration has run.
  virtual void configureOutputForWaitingVoiceStart(
      const std::string& reason, const std::function<void(bool ready)>& finish) = 0;
  virtual void releaseVirtualAudioOutputIfUnused(std::string_view reason,
                                                 bool allowingIdleBridgeRelease) = 0;
  virtual void cancelVirtualAudioReleaseIfPending(std::string_view trigger,
                                                  std::string_view cause) = 0;
  virtual void scheduleIdleVirtualAudioRelease() = 0;
  virtual void reconcileClosedDisplayRemoteInput() = 0;
  virtual void cancelTestToneIfNeeded(const LocalizedMessage& statusMessage,
                                      std::string_view logReason) = 0;

  // ---- The Bluetooth remotes ----

  virtual std::optional<lumaro::Uuid> bluetoothIdentifier(
      const XiaomiBluetoothBridge& bridge) const = 0;
  virtual XiaomiBluetoothBridge* liveBluetoothBridge(std::uint64_t serial) const = 0;
  virtual std::optional<std::uint64_t> bluetoothBridgeSerial(
      const XiaomiBluetoothBridge& bridge) const = 0;
  // Makes the bridge's remote the selected one; its profile, if it has one.
  virtual std::optional<lumaro::Uuid> activateRemoteProfile(XiaomiBluetoothBridge& bridge) = 0;

  // ---- The button road ----

  virtual const RemoteVoiceFunctionMapper& voiceFunctionMapper() const = 0;
  virtual bool nativeEventTapRunning() const = 0;
  virtual void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) = 0;
  virtual void resumeDeferredHIDMonitorRebuild() = 0;
  virtual void longRecordingVoiceDidStart() = 0;
  virtual void longRecordingVoiceDidStop() = 0;
  // Finishes a long recording that was asked for; true when one was.
  virtual bool finishRequestedLongRecording(std::string_view reason) = 0;

  // ---- The recordings and transcripts ----

  virtual RecordingAssetCoordinator& recording() = 0;
  virtual TranscriptCaptureCoordinator& transcriptCapture() = 0;

  // ---- The Chromecast remote, the Mac microphone and the companion remotes ----

  virtual ChromecastFeatureIntegration& chromecastFeature() = 0;
  virtual void refreshK4HCIAvailability() = 0;
  virtual void stopMacMicrophone(MacMicrophoneFailure failure) = 0;
  virtual void macMicrophoneVoiceDrained(bool normally) = 0;
  virtual void updateNearbyRemoteLifecycle(std::string_view reason) = 0;
};

}  // namespace kestrune
