#include "Kestrune/onboarding_controller/views/OnboardingPageRoutes.h"

namespace kestrune {

namespace {

OnboardingPageRoute remoteAvailabilityRoute(std::size_t physicalSourceCount) {
  const bool compact = physicalSourceCount >= 2;
  return {OnboardingPage::remoteAvailability, compact ? 10.0 : 16.0, compact};
}

OnboardingPageRoute remoteStepRoute(OnboardingControlMethod method,
                                    std::size_t physicalSourceCount) {
  switch (method) {
    case OnboardingControlMethod::physicalRemote:
      return {OnboardingPage::physicalRemote, 18};
    case OnboardingControlMethod::webRemote:
      return {OnboardingPage::webRemote, 18};
    case OnboardingControlMethod::iPhoneApp:
      // The notice stands alone.
      return {OnboardingPage::phoneAppNotice, 0};
    case OnboardingControlMethod::unselected:
      return remoteAvailabilityRoute(physicalSourceCount);
  }
  return remoteAvailabilityRoute(physicalSourceCount);
}

}  // namespace

OnboardingPageRoute pageRoute(OnboardingStep step, OnboardingControlMethod method,
                              std::size_t physicalSourceCount) {
  switch (step) {
    case OnboardingStep::welcome:
      return {OnboardingPage::welcome, 18};
    case OnboardingStep::remoteAvailability:
      return remoteAvailabilityRoute(physicalSourceCount);
    case OnboardingStep::controlMethod:
      return {OnboardingPage::controlMethod, 18};
    case OnboardingStep::permissions:
      return {OnboardingPage::permissions, 12};
    case OnboardingStep::remote:
      return remoteStepRoute(method, physicalSourceCount);
    case OnboardingStep::audio:
      return {OnboardingPage::audio, 18};
    case OnboardingStep::voiceTool:
      return {OnboardingPage::voiceTool, 10};
    case OnboardingStep::voiceTest:
      return {OnboardingPage::voiceTest, 12};
    case OnboardingStep::controls:
      return {OnboardingPage::controls, 16};
    case OnboardingStep::complete:
      return {OnboardingPage::complete, 18};
  }
  return {OnboardingPage::welcome, 18};
}

}  // namespace kestrune
