// Opening an address of the onboarding window, or handing it to the probe.

#include "Kestrune/onboarding_controller/OnboardingLinks.h"

#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

void OnboardingLinks::open(const std::string& address) const {
  if (probe_ != nullptr) {
    probe_->recordOpenedURL(address);
    return;
  }
  workspace_.openURL(address);
}

}  // namespace kestrune
