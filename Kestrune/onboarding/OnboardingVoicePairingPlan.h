#pragma once

// The match of a voice tool with a control source: the binding to use, and the two voice
// settings it implies (turning the remote's hold into Fn taps, and the Chromecast remote's
// voice mode, present for that remote only). The settings store applies one when a voice-tool
// trial begins. Not stored. Plain value; any thread.

#include <optional>

#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"

namespace kestrune {

struct OnboardingVoicePairingPlan {
  VoiceToolUserBinding binding;
  OnboardingControlSource controlSource = OnboardingControlSource::unselected;
  bool fnTapModeEnabled = false;
  std::optional<ChromecastVoiceMode> chromecastVoiceMode;
  VoiceToolEvidenceState evidenceState = VoiceToolEvidenceState::unknown;

  friend bool operator==(const OnboardingVoicePairingPlan&,
                         const OnboardingVoicePairingPlan&) = default;
};

}  // namespace kestrune
