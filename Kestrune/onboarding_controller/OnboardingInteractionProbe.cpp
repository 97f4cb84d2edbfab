#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"

#include <utility>

namespace kestrune {

void OnboardingInteractionProbe::recordState(std::string_view name,
                                             const std::optional<std::string>& value) {
  stateEvents.push_back(std::string(name) + "=" + value.value_or("-"));
}

void OnboardingInteractionProbe::registerToggle(const std::string& id, bool value,
                                                std::function<void(bool)> set) {
  toggleValues[id] = value;
  actions[id] = [this, id, value, set = std::move(set)] {
    const auto stored = toggleValues.find(id);
    const bool flipped = !(stored == toggleValues.end() ? value : stored->second);
    toggleValues[id] = flipped;
    set(flipped);
  };
}

void OnboardingInteractionProbe::recordOpenedURL(const std::string& address) {
  openedURLs.push_back(address);
  if (openURL) {
    openURL(address);
  }
}

}  // namespace kestrune
