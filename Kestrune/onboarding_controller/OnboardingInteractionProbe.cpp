#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"

namespace kestrune {

void OnboardingInteractionProbe::recordState(std::string_view name,
                                             const std::optional<std::string>& value) {
  stateEvents.push_back(std::string(name) + "=" + value.value_or("-"));
}

void OnboardingInteractionProbe::recordOpenedURL(const std::string& address) {
  openedURLs.push_back(address);
  if (openURL) {
    openURL(address);
  }
}

}  // namespace kestrune
