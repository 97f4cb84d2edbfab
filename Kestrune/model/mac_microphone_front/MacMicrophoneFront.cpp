// The Mac microphone as a voice source: its switch and hot key; its chosen input, button title
// and voice gesture; the session controller the role makes on first use, with the busy test, the
// preparation and capture it asks for, the stop of the capture, the drain of the voice already
// sent and the release of the output afterwards.

#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/mac_microphone/MacMicrophoneShortcut.h"
#include "Kestrune/mac_microphone/MacMicrophoneVoiceKeyMonitor.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFrontPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/MicrophoneAuthorization.h"

namespace kestrune {

// The session's operations, carried out by the role. The session is the role's and calls
// synchronously, so each runs while the role lives.
class MacMicrophoneFront::SessionOperations final : public MacMicrophoneSessionOperations {
 public:
  explicit SessionOperations(MacMicrophoneFront& front) : front_(front) {}

  bool isBusy() override { return front_.busy(); }
  void prepare(FailureCompletion completion) override { front_.prepare(std::move(completion)); }
  void startCapture(FailureCompletion completion) override {
    front_.startCapture(std::move(completion));
  }
  void stopCapture(std::function<void()> completion) override {
    front_.capture_->stop(std::move(completion));
  }
  void drain(std::function<void(bool)> completion) override { front_.drain(std::move(completion)); }
  void finish() override { front_.port_.releaseOutputIfUnused("mac_microphone_stopped"); }
  void stateChanged(const MacMicrophoneSessionState& state) override {
    if (!front_.session_) {
      return;
    }
    front_.writes_.macMicrophoneState = state;
    const bool enabled = front_.session_->isEnabled();
    front_.writes_.macMicrophoneEnabled = enabled;
    if (!enabled) {
      front_.voiceKeyMonitor_->stop();
    }
  }

 private:
  MacMicrophoneFront& front_;
};

MacMicrophoneFront::MacMicrophoneFront(Services services, const BridgeAppModelPublished& published,
                                       Writes writes, MacMicrophoneFrontPort& port)
    : voiceAudio_(services.voiceAudio),
      onboarding_(services.onboarding),
      mainQueue_(services.mainQueue),
      clock_(services.mainQueue.clock()),
      devices_(services.devices),
      audioHardware_(services.audioHardware),
      microphoneAuthorization_(services.microphoneAuthorization),
      published_(published),
      writes_(writes),
      port_(port),
      captureQueue_(std::move(services.captureQueue)),
      voiceKeyMonitor_(std::move(services.voiceKeyMonitor)),
      capture_(std::move(services.capture)),
      hotKey_(std::move(services.hotKey)),
      sessionOperations_(std::make_unique<SessionOperations>(*this)),
      scope_(services.mainQueue) {}

MacMicrophoneFront::~MacMicrophoneFront() = default;

void MacMicrophoneFront::start() {
  // The hot key is the role's: it announces no press after the role is gone.
  hotKeySubscription_ =
      hotKey_->pressed().connect([this] { toggle(MacMicrophoneEntry::shortcut); });
  shortcutSubscription_ = voiceAudio_.macMicrophoneShortcut.subscribe(
      [this](const std::optional<CustomKeyboardShortcut>& shortcut) {
        writes_.macMicrophoneShortcutAvailable = hotKey_->registerShortcut(shortcut);
      });
}

bool MacMicrophoneFront::registerShortcutAgain() {
  const bool registered = hotKey_->registerShortcut(voiceAudio_.macMicrophoneShortcut.get());
  writes_.macMicrophoneShortcutAvailable = registered;
  return registered;
}

void MacMicrophoneFront::toggle(MacMicrophoneEntry entry) {
  MacMicrophoneSessionController& controller = session();
  if (!controller.isEnabled()) {
    if (!selectedDevice()) {
      lumaro::writeLog("MAC MICROPHONE phase=rejected reason=input_unavailable");
      return;
    }
    const VoiceKeyMode mode = voiceAudio_.voiceKeyMode.get();
    const VoiceGestureMode gesture = voiceGesture();
    // The key monitor is the role's: its edges end with it.
    voiceKeySubscription_ = voiceKeyMonitor_->edge().connect(
        [this, gesture](bool pressed, lumaro::MonotonicTime uptime) {
          session().handleVoiceKey(pressed, gesture, uptime);
        });
    monitoredMode_ = mode;
    monitoredGesture_ = gesture;
  }
  controller.toggle(entry);
}

void MacMicrophoneFront::stop() {
  shortcutSubscription_.reset();
  hotKey_->registerShortcut(std::nullopt);
  voiceKeyMonitor_->stop();
  session().shutdown();
}

void MacMicrophoneFront::voiceKeySettingsWillApply() {
  if (!writes_.macMicrophoneEnabled.get()) {
    return;
  }
  if (monitoredMode_ != voiceAudio_.voiceKeyMode.get() || monitoredGesture_ != voiceGesture()) {
    session().stop(MacMicrophoneFailure::interrupted);
  }
}

void MacMicrophoneFront::showScreenshotState(const MacMicrophoneSessionState& state, bool enabled) {
  writes_.macMicrophoneState = state;
  if (enabled) {
    writes_.macMicrophoneEnabled = true;
  }
}

void MacMicrophoneFront::voiceDrained(bool normally) {
  if (auto drained = std::exchange(drainCompletion_, nullptr)) {
    drained(normally);
  }
}

std::optional<AudioDeviceInfo> MacMicrophoneFront::selectedDevice() const {
  return deviceWithUID(published_.macMicrophoneDevices.get(),
                       voiceAudio_.macMicrophoneInputUID.get());
}

std::string MacMicrophoneFront::buttonTitle(const LocalizationStore& texts) const {
  const std::optional<AudioDeviceInfo> input = selectedDevice();
  const std::string name = input ? input->name : texts.text("audio.mac_microphone.input");
  return texts.formatted(writes_.macMicrophoneEnabled.get() ? "audio.mac_microphone.stop"
                                                            : "audio.mac_microphone.start",
                         {FormatArgument(name)});
}

VoiceGestureMode MacMicrophoneFront::voiceGesture() const {
  const std::optional<VoiceToolUserBinding>& binding = onboarding_.verifiedVoiceToolBinding.get();
  if (binding && binding->tool == onboarding_.onboardingVoiceTool.get() &&
      binding->shortcut == voiceAudio_.voiceKeyMode.get()) {
    return binding->gestureMode;
  }
  if (const std::optional<VoiceGestureMode> preferred =
          onboarding_.onboardingPreferredGesture.get()) {
    return *preferred;
  }
  if (voiceAudio_.voiceFnTapModeEnabled.get()) {
    return VoiceGestureMode::toggle;
  }
  return VoiceToolAdapterProfile::profile(onboarding_.onboardingVoiceTool.get())
      .defaultGesture.value_or(VoiceGestureMode::hold);
}

// Stores the input and makes it the system default input.
void MacMicrophoneFront::selectInput(const std::string& uid) {
  if (voiceAudio_.macMicrophoneInputUID.get() == uid) {
    return;
  }
  voiceAudio_.macMicrophoneInputUID = uid;
  const std::optional<AudioDeviceInfo> published =
      deviceWithUID(published_.macMicrophoneDevices.get(), uid);
  if (!published) {
    return;
  }
  CoreAudioDeviceCatalog& catalog = devices_;
  const std::scoped_lock lock(catalog.propertyLock());
  // The device's identifier may have changed since the list was published.
  const std::optional<AudioDeviceInfo> fresh =
      deviceWithUID(catalog.devicesLocked(lumaro::platform::AudioScope::input), uid);
  const auto written = audioHardware_.setDefaultDevice(lumaro::platform::AudioDefaultDevice::input,
                                                       fresh.value_or(*published).id);
  lumaro::writeLog(std::string("MAC MICROPHONE INPUT phase=switch_requested result=") +
                   (written ? "applied" : "failed"));
}

MacMicrophoneSessionController& MacMicrophoneFront::session() {
  if (session_) {
    return *session_;
  }
  session_ =
      std::make_unique<MacMicrophoneSessionController>(*sessionOperations_, mainQueue_, clock_);
  return *session_;
}

bool MacMicrophoneFront::busy() const {
  return published_.isStreaming.get() || published_.isPlayingTestTone.get() ||
         port_.systemSuspended() || port_.otherVoiceBusy();
}

void MacMicrophoneFront::drain(std::function<void(bool)> completion) {
  if (!port_.voiceActive()) {
    completion(true);
    return;
  }
  // Every drain the controller asks for is answered once: an earlier one still waiting is let
  // go as if nothing had drained, so that its waiter does not wait for ever; the controller
  // ignores the answer of an operation it has moved past.
  if (auto earlier = std::exchange(drainCompletion_, nullptr)) {
    earlier(true);
  }
  drainCompletion_ = std::move(completion);
  port_.stopVoice();
}

void MacMicrophoneFront::prepare(
    std::function<void(std::optional<MacMicrophoneFailure>)> completion) {
  const std::uint64_t operationID = session().operationID();
  const VoiceKeyMode mode = monitoredMode_.value_or(voiceAudio_.voiceKeyMode.get());
  if (!voiceKeyMonitor_->start(mode)) {
    completion(MacMicrophoneFailure::inputMonitoring);
    return;
  }
  using lumaro::platform::MicrophoneAuthorizationStatus;
  lumaro::platform::MicrophoneAuthorization& authorization = microphoneAuthorization_;
  const MicrophoneAuthorizationStatus status = authorization.status();
  if (status != MicrophoneAuthorizationStatus::notDetermined) {
    continuePreparation(status == MicrophoneAuthorizationStatus::authorized, operationID,
                        std::move(completion));
    return;
  }
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID) +
                   " phase=permission_requested");
  // The answer may come on any thread; it continues on the main queue.
  authorization.requestAccess(
      scope_.hop<bool>([this, operationID, completion = std::move(completion)](bool granted) {
        continuePreparation(granted, operationID, completion);
      }));
}

void MacMicrophoneFront::continuePreparation(
    bool accessGranted, std::uint64_t operationID,
    std::function<void(std::optional<MacMicrophoneFailure>)> completion) {
  // A late answer is ignored once another operation prepares; the session's own deadline ends
  // the attempt it belonged to.
  const auto stillPreparing = [this, operationID] {
    return session().operationID() == operationID &&
           writes_.macMicrophoneState.get().phase() == MacMicrophoneSessionState::Phase::preparing;
  };
  if (!stillPreparing()) {
    return;
  }
  if (!accessGranted) {
    completion(MacMicrophoneFailure::permission);
    return;
  }
  if (!selectedDevice()) {
    completion(MacMicrophoneFailure::inputUnavailable);
    return;
  }
  const std::optional<AudioDeviceInfo> output =
      deviceWithUID(published_.audioDevices.get(), voiceAudio_.selectedAudioDeviceUID.get());
  if (!output || !isSupportedVirtualDevice(classify(*output))) {
    completion(MacMicrophoneFailure::outputUnavailable);
    return;
  }
  if (port_.adoptReadyOutput()) {
    if (stillPreparing()) {
      completion(std::nullopt);
    }
    return;
  }
  lumaro::writeLog("AUDIO HEALTH stale reason=mac_microphone_audio_start state={" +
                   port_.outputDiagnosticState() + "}");
  port_.configureOutput("mac_microphone_audio_start",
                        [stillPreparing, completion = std::move(completion)](bool ready) {
                          if (stillPreparing()) {
                            completion(ready ? std::nullopt
                                             : std::optional<MacMicrophoneFailure>(
                                                   MacMicrophoneFailure::outputUnavailable));
                          }
                        });
}

void MacMicrophoneFront::startCapture(
    std::function<void(std::optional<MacMicrophoneFailure>)> completion) {
  std::optional<AudioDeviceInfo> input = selectedDevice();
  if (!input || published_.isStreaming.get() || !port_.startVoice()) {
    completion(MacMicrophoneFailure::inputUnavailable);
    return;
  }
  const std::uint64_t operationID = session().operationID();
  lumaro::writeLog(
      "MAC MICROPHONE operation_id=" + std::to_string(operationID) +
      " phase=route_ready voice_operation_id=" + port_.voiceOperationID().value_or("none") +
      " mode=physical_voice_key voice_key_injection=none key_event_passthrough=true"
      " target_activation=none target_response=unknown");
  // Batches and failures reach the main queue in their order with the capture's completions, on
  // the turn the capture queued them; the capture drops those still queued when it goes with
  // the role.
  capture_->start(
      std::move(*input), operationID,
      [this](const MacMicrophoneCapture::Samples& samples) {
        session().observePCM(samples, clock_.uptime());
        port_.deliverAudio(samples);
      },
      [this](MacMicrophoneFailure failure) { session().stop(failure); }, std::move(completion));
}

}  // namespace kestrune
