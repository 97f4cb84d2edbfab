#pragma once

// The coordinator's Mac-microphone front: the Mac microphone as a voice source beside the
// remotes. Its chosen input, button title and voice gesture; its switch and hot key; the session
// controller made on first use with the busy test, the preparation and capture it asks for, the
// stop of the capture, the drain of the voice already sent and the release of the output
// afterwards; and the key monitor armed with the key and gesture it was switched on with. Its
// voice runs on the voice road through the port. Owned by the coordinator; main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace lumaro {
class Clock;
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class AudioHardware;
class MicrophoneAuthorization;
}  // namespace lumaro::platform

namespace kestrune {

class OnboardingSettingsStore;
class VoiceAudioSettingsStore;
class CoreAudioDeviceCatalog;
class LocalizationStore;
class MacMicrophoneCapture;
class MacMicrophoneFrontPort;
class MacMicrophoneSessionController;
class MacMicrophoneShortcut;
class MacMicrophoneVoiceKeyMonitor;
enum class MacMicrophoneEntry;
enum class MacMicrophoneFailure;
struct BridgeAppModelPublished;

class MacMicrophoneFront {
 public:
  // Each reference outlives the role; the queue and the collaborators are the role's from now
  // on.
  struct Services {
    VoiceAudioSettingsStore& voiceAudio;
    // The voice-tool choices that decide the voice key's gesture.
    const OnboardingSettingsStore& onboarding;
    lumaro::MainQueue& mainQueue;
    CoreAudioDeviceCatalog& devices;
    lumaro::platform::AudioHardware& audioHardware;
    lumaro::platform::MicrophoneAuthorization& microphoneAuthorization;
    std::unique_ptr<lumaro::WorkQueue> captureQueue;
    std::unique_ptr<MacMicrophoneVoiceKeyMonitor> voiceKeyMonitor;
    std::unique_ptr<MacMicrophoneCapture> capture;
    std::unique_ptr<MacMicrophoneShortcut> hotKey;
  };

  // The published properties the role alone writes.
  struct Writes {
    lumaro::Published<MacMicrophoneSessionState>& macMicrophoneState;
    lumaro::Published<bool>& macMicrophoneEnabled;
    lumaro::Published<bool>& macMicrophoneShortcutAvailable;
  };

  using FailureCompletion = std::function<void(std::optional<MacMicrophoneFailure>)>;

  MacMicrophoneFront(Services services, const BridgeAppModelPublished& published, Writes writes,
                     MacMicrophoneFrontPort& port);
  // What the capture and the authorization answer after the role is gone does nothing.
  ~MacMicrophoneFront();
  MacMicrophoneFront(const MacMicrophoneFront&) = delete;
  MacMicrophoneFront& operator=(const MacMicrophoneFront&) = delete;

  // ---- The switch and its hot key ----

  // The coordinator's start: the hot key follows the stored shortcut and switches the
  // microphone.
  void start();
  // Switches the Mac-microphone voice mode on (refused without an input) or off.
  void toggle(MacMicrophoneEntry entry);
  // The coordinator's stop: the shortcut, the key monitor and the session end.
  void stop();
  // Whether the hot key follows the stored shortcut, from the start to the stop.
  bool hotKeyFollowsShortcut() const { return shortcutSubscription_.isActive(); }
  // Registers the stored shortcut with the hot key again (none clears it) and publishes whether
  // it took, as the settings window does when a capture of a new shortcut ends.
  bool registerShortcutAgain();

  // ---- Input, title and gesture ----

  std::optional<AudioDeviceInfo> selectedDevice() const;
  std::string buttonTitle(const LocalizationStore& texts) const;
  VoiceGestureMode voiceGesture() const;
  // Stores the input the Mac microphone records from and makes it the system default input.
  void selectInput(const std::string& uid);

  // ---- The session ----

  // The session, made on first use with the role's operations.
  MacMicrophoneSessionController& session();
  // The HID settings are about to be applied: a key monitor armed with another key or gesture
  // no longer answers the user, and the session stops.
  void voiceKeySettingsWillApply();
  // Whether another voice activity makes the Mac microphone unusable now.
  bool busy() const;
  // The session's preparation and capture; each completes once, on the main queue.
  void prepare(FailureCompletion completion);
  void startCapture(FailureCompletion completion);
  // The preparation once the microphone permission is known: answers only while the same
  // operation is still preparing.
  void continuePreparation(bool accessGranted, std::uint64_t operationID,
                           FailureCompletion completion);
  // Stops the microphone's voice and drains the output; `completion` answers once.
  void drain(std::function<void(bool)> completion);
  // The voice road drained the microphone's voice, normally or not.
  void voiceDrained(bool normally);
  // Whether a drain waits for the voice road.
  bool drainPending() const { return static_cast<bool>(drainCompletion_); }
  // The settings screenshots' canned state: the session's state, and the switch shown on when
  // `enabled`.
  void showScreenshotState(const MacMicrophoneSessionState& state, bool enabled);
  // The key and gesture the key monitor watches since the switch went on.
  const std::optional<VoiceKeyMode>& monitoredMode() const { return monitoredMode_; }

 private:
  // The operations the session asks of the role.
  class SessionOperations;

  VoiceAudioSettingsStore& voiceAudio_;
  const OnboardingSettingsStore& onboarding_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  CoreAudioDeviceCatalog& devices_;
  lumaro::platform::AudioHardware& audioHardware_;
  lumaro::platform::MicrophoneAuthorization& microphoneAuthorization_;
  const BridgeAppModelPublished& published_;
  Writes writes_;
  MacMicrophoneFrontPort& port_;

  std::unique_ptr<lumaro::WorkQueue> captureQueue_;
  std::unique_ptr<MacMicrophoneVoiceKeyMonitor> voiceKeyMonitor_;
  // Its batches and failures reach the role on the main queue, and none after it went with the
  // role.
  std::unique_ptr<MacMicrophoneCapture> capture_;
  std::unique_ptr<MacMicrophoneShortcut> hotKey_;
  std::unique_ptr<SessionOperations> sessionOperations_;
  std::unique_ptr<MacMicrophoneSessionController> session_;

  std::optional<VoiceKeyMode> monitoredMode_;
  std::optional<VoiceGestureMode> monitoredGesture_;
  lumaro::Subscription shortcutSubscription_;
  lumaro::Subscription hotKeySubscription_;
  lumaro::Subscription voiceKeySubscription_;
  std::function<void(bool)> drainCompletion_;
  // The permission's answer, which may come on any thread. Declared last: ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
