#pragma once

// The one way tests arrange the onboarding controller's state that no operation of the
// controller reaches yet (what the window's pages and event handlers will write).

#include <functional>

#include "Kestrune/onboarding_controller/OnboardingController.h"

namespace kestrune {

class OnboardingControllerTestPeer {
 public:
  explicit OnboardingControllerTestPeer(OnboardingController& controller)
      : controller_(controller) {}

  // Changes the state as an operation would, announcing the change.
  void arrange(const std::function<void(OnboardingControllerState&)>& change) {
    controller_.update(change);
  }

 private:
  OnboardingController& controller_;
};

}  // namespace kestrune
