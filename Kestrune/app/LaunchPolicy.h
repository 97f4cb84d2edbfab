#pragma once

// The launch's decisions from the stored settings, pure: whether the coordinator starts, which
// page the settings window shows, why the automatic permission prompts wait for the startup
// check, and whether the settings window opens. Any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

// The coordinator starts at launch once onboarding was completed, or once the stored step is
// permissions or any step after it in the flow's order.
bool startsCoordinatorAtLaunch(std::int64_t onboardingCompletedVersion,
                               OnboardingStep onboardingStep);

// The settings window's page: onboarding until it was completed once (a version of 1 or more),
// the settings from then on.
enum class RootViewPage { onboarding, settings };
RootViewPage rootViewPage(std::int64_t onboardingCompletedVersion);

// What the deferral of the automatic permission prompts looks at, in the order it is tested.
struct PermissionDeferralInputs {
  std::int64_t onboardingCompletedVersion = 0;
  bool customMappingEnabled = false;
  bool voiceFnTapModeEnabled = false;
  VoiceKeyMode voiceKeyMode = VoiceKeyMode::function;
  bool startupSoftwareVoiceRequired = false;
  bool startupBluetoothPermissionRequired = false;
};

enum class PermissionDeferralReason {
  customMapping,
  voiceFnTapMode,
  voiceKeyNotFn,
  softwareVoice,
  bluetoothPermission,
};

// Why the prompts wait (the first condition that holds), only with onboarding complete; none
// when they need not.
std::optional<PermissionDeferralReason> permissionPromptDeferral(
    const PermissionDeferralInputs& inputs);

struct EntryWindowInputs {
  std::int64_t onboardingCompletedVersion = 0;
  bool openMainWindowAtLaunch = true;
  bool showDockIcon = true;
  bool showStatusBarIcon = true;
};

struct EntryWindowDecision {
  bool opensSettingsWindow = false;
  // The line that says why the window opens although it was not asked for: the user would
  // have no way into the application otherwise.
  std::optional<std::string> recoveryLogLine;
  friend bool operator==(const EntryWindowDecision&, const EntryWindowDecision&) = default;
};

// The window opens while onboarding is incomplete, when the user asked for it, or when neither
// a Dock icon nor a status item would be shown.
EntryWindowDecision entryWindowDecision(const EntryWindowInputs& inputs);

}  // namespace kestrune
