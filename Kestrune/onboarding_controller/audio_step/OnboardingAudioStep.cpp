// The audio step: the devices it lists and its readiness, and the audio page's and the gain
// card's requests, which go to the settings and the coordinator.

#include "Kestrune/onboarding_controller/audio_step/OnboardingAudioStep.h"

#include <cmath>

#include "Foundation/Log.h"
#include "Kestrune/onboarding/OnboardingPolicies.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace kestrune {

OnboardingAudioStep::OnboardingAudioStep(Services services)
    : onboarding_(services.onboarding),
      voiceAudio_(services.voiceAudio),
      coordinator_(services.coordinator),
      probe_(services.probe) {}

std::vector<AudioDeviceInfo> OnboardingAudioStep::supportedAudioDevices() const {
  return OnboardingAudioSelectionPolicy::supportedDevices(coordinator_.audioDevices().get());
}

bool OnboardingAudioStep::audioOutputSelected() const {
  const std::string& uid = voiceAudio_.selectedAudioDeviceUID.get();
  if (uid.empty()) {
    return false;
  }
  for (const AudioDeviceInfo& device : supportedAudioDevices()) {
    if (device.uid == uid) {
      return true;
    }
  }
  return false;
}

bool OnboardingAudioStep::onboardingAudioReady() const {
  // The output may stay idle until a voice session needs it, or it must play now.
  return audioOutputSelected() && (OnboardingAudioReadinessPolicy::usesOnDemandAudioOutput(
                                       onboarding_.onboardingControlMethod.get(),
                                       onboarding_.onboardingControlSource.get()) ||
                                   coordinator_.isAudioOutputReady().get());
}

void OnboardingAudioStep::selectAudioDevice(const std::string& uid) {
  // Storing an unchanged value announces nothing; the output is applied again all the same.
  voiceAudio_.selectedAudioDeviceUID = uid;
  coordinator_.applyAudioSettings("onboarding_audio_device_selected");
}

void OnboardingAudioStep::openAudioInstallGuide(const LocalizationStore& texts) {
  if (probe_ != nullptr) {
    return;
  }
  coordinator_.openDoubaoDriverInstructions(texts);
}

void OnboardingAudioStep::logOnboardingVolumeEditing(bool editing) {
  // Halves away from zero; the stored level is always finite and within 0 … 1000.
  const auto percent = std::llround(voiceAudio_.outputVolumePercent.get());
  lumaro::writeLog(std::string("ONBOARDING VOLUME editing=") + (editing ? "true" : "false") +
                   " value_percent=" + std::to_string(percent));
}

void OnboardingAudioStep::repairAudioOutput(std::string_view reason) {
  coordinator_.applyAudioSettings(reason);
}

}  // namespace kestrune
