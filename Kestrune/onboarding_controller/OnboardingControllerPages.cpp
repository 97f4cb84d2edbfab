// What the window's pages set directly, without work of their own beyond the change: the zoomed
// guide screenshot and the phone app's confirmation. Each change goes through update(), which
// announces it and records a new zoom with the probe.

#include <utility>

#include "Kestrune/onboarding_controller/OnboardingController.h"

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

}  // namespace kestrune
