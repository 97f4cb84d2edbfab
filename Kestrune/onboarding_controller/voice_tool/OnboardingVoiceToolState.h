#pragma once

// What the onboarding window keeps of the voice tools: the last input-method check, what is
// installed, what runs (only the selected tool's entry is refreshed), what the system does with
// the Fn key, and the voice-key mode whose move to the Fn key is still to be confirmed. The
// voice-tool role (OnboardingVoiceToolBinding) alone writes it; main queue only.

#include <map>
#include <optional>

#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

struct OnboardingVoiceToolState {
  OnboardingInputSourceSwitchResult inputSourceSwitchResult =
      OnboardingInputSourceSwitchResult::notApplicable;
  std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> voiceToolAvailability;
  std::map<OnboardingVoiceTool, OnboardingVoiceToolRuntimeState> voiceToolRuntimeState;
  OnboardingSystemFunctionKeyUsage systemFunctionKeyUsage =
      OnboardingSystemFunctionKeyUsage::unknown;
  std::optional<VoiceKeyMode> voiceKeyMigrationSource;

  friend bool operator==(const OnboardingVoiceToolState&,
                         const OnboardingVoiceToolState&) = default;
};

}  // namespace kestrune
