#include "Kestrune/app/LaunchPolicy.h"

#include <algorithm>
#include <iterator>

namespace kestrune {

bool startsCoordinatorAtLaunch(std::int64_t onboardingCompletedVersion,
                               OnboardingStep onboardingStep) {
  if (onboardingCompletedVersion > 0) {
    return true;
  }
  const auto* permissions = std::find(kVisibleOnboardingSteps.begin(),
                                      kVisibleOnboardingSteps.end(), OnboardingStep::permissions);
  // controlMethod stands where remoteAvailability does in the walk, before permissions.
  return std::find(permissions, kVisibleOnboardingSteps.end(), onboardingStep) !=
         kVisibleOnboardingSteps.end();
}

RootViewPage rootViewPage(std::int64_t onboardingCompletedVersion) {
  return onboardingCompletedVersion >= 1 ? RootViewPage::settings : RootViewPage::onboarding;
}

std::optional<PermissionDeferralReason> permissionPromptDeferral(
    const PermissionDeferralInputs& inputs) {
  if (inputs.onboardingCompletedVersion < 1) {
    return std::nullopt;
  }
  if (inputs.customMappingEnabled) {
    return PermissionDeferralReason::customMapping;
  }
  if (inputs.voiceFnTapModeEnabled) {
    return PermissionDeferralReason::voiceFnTapMode;
  }
  if (inputs.voiceKeyMode != VoiceKeyMode::function) {
    return PermissionDeferralReason::voiceKeyNotFn;
  }
  if (inputs.startupSoftwareVoiceRequired) {
    return PermissionDeferralReason::softwareVoice;
  }
  if (inputs.startupBluetoothPermissionRequired) {
    return PermissionDeferralReason::bluetoothPermission;
  }
  return std::nullopt;
}

EntryWindowDecision entryWindowDecision(const EntryWindowInputs& inputs) {
  const bool complete = inputs.onboardingCompletedVersion > 0;
  if (!complete || inputs.openMainWindowAtLaunch) {
    return {.opensSettingsWindow = true, .recoveryLogLine = std::nullopt};
  }
  if (inputs.showDockIcon || inputs.showStatusBarIcon) {
    return {};
  }
  return {.opensSettingsWindow = true,
          .recoveryLogLine =
              "UI ENTRY_POINT phase=decision result=required source=launch_recovery "
              "show_dock=false show_status_bar=false decision=open_settings"};
}

}  // namespace kestrune
