#pragma once

// The audio step of the onboarding window: the output devices that can carry the voice, whether
// one of them is chosen and the step is ready, the audio page's choice of a device, the driver's
// installation guide, the gain card's log of a drag, and the output played again when a failure
// asks for it. Keeps nothing of its own: the choice lives in the settings store and the output
// in the coordinator. Owned by the controller's assembly; main queue only.

#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/audio/AudioDeviceInfo.h"

namespace kestrune {

class LocalizationStore;
class OnboardingCoordinator;
class OnboardingSettingsStore;
class VoiceAudioSettingsStore;
struct OnboardingInteractionProbe;

class OnboardingAudioStep final {
 public:
  // Each reference outlives the role; `probe` may be null.
  struct Services {
    // The chosen control method and source.
    const OnboardingSettingsStore& onboarding;
    // The chosen output device and the output level.
    VoiceAudioSettingsStore& voiceAudio;
    OnboardingCoordinator& coordinator;
    const OnboardingInteractionProbe* probe;
  };

  explicit OnboardingAudioStep(Services services);
  OnboardingAudioStep(const OnboardingAudioStep&) = delete;
  OnboardingAudioStep& operator=(const OnboardingAudioStep&) = delete;

  // The coordinator's output devices that can carry the voice, in its order.
  std::vector<AudioDeviceInfo> supportedAudioDevices() const;
  // The chosen output device is one of the devices the audio page lists.
  bool audioOutputSelected() const;
  // A listed device is chosen and the output plays on it, or will be started when a voice
  // session needs it (the companion methods and the Siri Remote).
  bool onboardingAudioReady() const;
  // Stores the device's identifier every time, also for the device already chosen, then asks
  // the coordinator to play into the stored device again.
  void selectAudioDevice(const std::string& uid);
  // The driver's installation guide, in the store's language; nothing at all with a probe.
  void openAudioInstallGuide(const LocalizationStore& texts);
  // A drag of the output level slider began (true) or ended (false): one log line with the
  // stored level at this moment.
  void logOnboardingVolumeEditing(bool editing);
  // Plays into the stored output device again (or stops a running Mac-microphone session);
  // `reason` names the request in the log.
  void repairAudioOutput(std::string_view reason);

 private:
  const OnboardingSettingsStore& onboarding_;
  VoiceAudioSettingsStore& voiceAudio_;
  OnboardingCoordinator& coordinator_;
  const OnboardingInteractionProbe* probe_;
};

}  // namespace kestrune
