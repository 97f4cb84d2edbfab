#include "Kestrune/settings_window/SettingsApplicationInputLearning.h"

#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard_output/ApplicationOpening.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsApplicationDesktop.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Platform/accessibility/Accessibility.h"

namespace kestrune {

namespace {

void setLearningState(SettingsApplicationsPage& page, const lumaro::Uuid& profileID,
                      CustomApplicationLearningState state) {
  auto states = page.customApplicationLearningStates.get();
  states[profileID] = state;
  page.customApplicationLearningStates = std::move(states);
}

}  // namespace

void SettingsApplicationInputLearning::recordCustomApplicationInput(const lumaro::Uuid& profileID) {
  const SettingsApplicationDesktop* desktop = services_.desktop;
  if (desktop && !desktop->accessibility.isProcessTrusted()) {
    services_.coordinator.requestAccessibilityPermission();
    return;
  }
  const auto profile = services_.profiles.customApplicationProfile(profileID);
  if (!profile) {
    return;
  }
  SettingsApplicationsPage& page = services_.applications;
  setLearningState(page, profileID, CustomApplicationLearningState::recording);
  const auto location =
      desktop ? desktop->opening.resolveCustomApplicationURL(*profile) : std::nullopt;
  if (!location) {
    setLearningState(page, profileID, CustomApplicationLearningState::applicationMissing);
    return;
  }
  // The completion comes on the workspace's queue: only hop from there.
  desktop->opening.openApplication(
      *location, scope_.hop<std::optional<std::int32_t>, std::optional<lumaro::SystemError>>(
                     [this, profileID, bundleIdentifier = profile->bundleIdentifier](
                         std::optional<std::int32_t>, std::optional<lumaro::SystemError> error) {
                       if (error) {
                         setLearningState(services_.applications, profileID,
                                          CustomApplicationLearningState::openFailed);
                         return;
                       }
                       scope_.postAfter(kCaptureDelay, [this, profileID, bundleIdentifier] {
                         captureInput(profileID, bundleIdentifier);
                       });
                     }));
}

void SettingsApplicationInputLearning::captureInput(const lumaro::Uuid& profileID,
                                                    const std::string& bundleIdentifier) {
  const SettingsApplicationDesktop& desktop = *services_.desktop;
  const auto target = desktop.captureFocusedInput(bundleIdentifier);
  if (target) {
    if (auto stored = services_.profiles.customApplicationProfile(profileID)) {
      stored->accessibilityTarget = *target;
      stored->focusStrategy = CustomApplicationFocusStrategy::recordedAccessibility;
      services_.profiles.updateCustomApplicationProfile(*stored);
      services_.profiles.markPortableApplicationVerified(profileID);
    }
  }
  setLearningState(
      services_.applications, profileID,
      target ? CustomApplicationLearningState::succeeded : CustomApplicationLearningState::failed);
  if (desktop.activateApplication) {
    desktop.activateApplication();
  }
}

void SettingsApplicationInputLearning::testCustomApplicationInput(
    const CustomApplicationProfile& profile) {
  // Early answers come at once, on this queue or the workspace's; every answer hops.
  auto answer = scope_.hop<bool>(
      [this, profileID = profile.id](bool focused) { testAnswered(profileID, focused); });
  const SettingsApplicationDesktop* desktop = services_.desktop;
  if (!desktop || !desktop->accessibility.isProcessTrusted()) {
    answer(false);
    return;
  }
  desktop->opening.testCustomApplicationInput(profile, std::move(answer));
}

void SettingsApplicationInputLearning::testAnswered(const lumaro::Uuid& profileID, bool focused) {
  if (focused) {
    services_.profiles.markPortableApplicationVerified(profileID);
  }
  setLearningState(
      services_.applications, profileID,
      focused ? CustomApplicationLearningState::succeeded : CustomApplicationLearningState::failed);
}

std::vector<std::string> SettingsApplicationInputLearning::pendingVerification() const {
  return services_.profiles.portableTransferPendingApplications();
}

}  // namespace kestrune
