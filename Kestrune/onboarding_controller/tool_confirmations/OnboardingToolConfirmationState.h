#pragma once

// What the user confirmed of an external voice tool's own settings: its voice key, its global
// voice switch, its microphone. The tool-confirmations role (OnboardingToolConfirmations) alone
// writes it; main queue only.

namespace kestrune {

struct OnboardingToolConfirmationState {
  bool externalToolVoiceKeyConfirmed = false;
  bool externalToolGlobalVoiceConfirmed = false;
  bool externalToolMicrophoneConfirmed = false;

  friend bool operator==(const OnboardingToolConfirmationState&,
                         const OnboardingToolConfirmationState&) = default;
};

}  // namespace kestrune
