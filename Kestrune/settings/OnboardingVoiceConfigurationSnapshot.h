#pragma once

// The voice configuration from before a voice-tool trial, kept while the trial is open so that
// discarding it, or the next load after a crash, can put it back.

#include <tuple>

#include "Foundation/json/RecordFields.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

struct OnboardingVoiceConfigurationSnapshot {
  VoiceKeyMode voiceKeyMode = VoiceKeyMode::function;
  bool voiceFnTapModeEnabled = false;
  ChromecastVoiceMode chromecastVoiceMode = ChromecastVoiceMode::toggle;

  // Fn-tap mode applies only to the fn key.
  bool appliedFnTapMode() const {
    return voiceFnTapModeEnabled && voiceKeyMode == VoiceKeyMode::function;
  }

  friend bool operator==(const OnboardingVoiceConfigurationSnapshot&,
                         const OnboardingVoiceConfigurationSnapshot&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::OnboardingVoiceConfigurationSnapshot> {
  using S = kestrune::OnboardingVoiceConfigurationSnapshot;
  static constexpr auto fields =
      std::make_tuple(field("voiceKeyMode", &S::voiceKeyMode),
                      field("voiceFnTapModeEnabled", &S::voiceFnTapModeEnabled),
                      field("chromecastVoiceMode", &S::chromecastVoiceMode));
};
