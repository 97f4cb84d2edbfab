// What the window's pages set directly: the zoomed guide screenshot and the phone app's
// confirmation, each through update(), which announces it and records a new zoom with the probe;
// and the audio page's and the gain card's requests, which go to the settings and the
// coordinator.

#include <cmath>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

void OnboardingController::setZoomedGuideImageResourceName(
    std::optional<std::string> resourceName) {
  update([&](OnboardingControllerState& state) {
    state.zoomedGuideImageResourceName = std::move(resourceName);
  });
}

void OnboardingController::setPhoneAppInstalledConfirmed(bool confirmed) {
  update([confirmed](OnboardingControllerState& state) {
    state.didConfirmPhoneAppInstalled = confirmed;
  });
}

void OnboardingController::selectAudioDevice(const std::string& uid) {
  // Storing an unchanged value announces nothing; the output is applied again all the same.
  dependencies_.settings.selectedAudioDeviceUID = uid;
  dependencies_.coordinator.applyAudioSettings("onboarding_audio_device_selected");
}

void OnboardingController::openAudioInstallGuide(const LocalizationStore& texts) {
  if (interactionProbe() != nullptr) {
    return;
  }
  dependencies_.coordinator.openDoubaoDriverInstructions(texts);
}

void OnboardingController::logOnboardingVolumeEditing(bool editing) {
  // Halves away from zero; the stored level is always finite and within 0 … 1000.
  const auto percent = std::llround(dependencies_.settings.outputVolumePercent.get());
  lumaro::writeLog(std::string("ONBOARDING VOLUME editing=") + (editing ? "true" : "false") +
                   " value_percent=" + std::to_string(percent));
}

}  // namespace kestrune
