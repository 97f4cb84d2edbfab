#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"

namespace kestrune {

VoiceToolAdapterProfile VoiceToolAdapterProfile::profile(OnboardingVoiceTool tool) {
  using enum VoiceGestureMode;
  using Kind = VoiceToolIntegrationKind;
  using Evidence = VoiceToolEvidenceState;
  switch (tool) {
    case OnboardingVoiceTool::unselected:
      return {tool, {}, {}, std::nullopt, Kind::none, Evidence::unknown};
    case OnboardingVoiceTool::doubao:
      return {tool,
              {hold, toggle},
              {{hold, VoiceKeyMode::function}, {toggle, VoiceKeyMode::rightCommand}},
              hold,
              Kind::inputSource,
              Evidence::verified};
    case OnboardingVoiceTool::weixin:
      return {tool,
              {hold, toggle},
              {{hold, VoiceKeyMode::function}, {toggle, VoiceKeyMode::rightCommand}},
              hold,
              Kind::inputSource,
              Evidence::pending};
    case OnboardingVoiceTool::typeless:
      return {tool,
              {toggle},
              {{toggle, VoiceKeyMode::function}},
              toggle,
              Kind::applicationBundle,
              Evidence::verified};
    case OnboardingVoiceTool::melra:
      return {tool,   {hold, toggle},        {{toggle, VoiceKeyMode::function}},
              toggle, Kind::publicURLScheme, Evidence::pending};
    case OnboardingVoiceTool::other:
      return {
          tool, {hold, toggle}, {{hold, VoiceKeyMode::function}, {toggle, VoiceKeyMode::function}},
          hold, Kind::none,     Evidence::unknown};
  }
  return {};
}

}  // namespace kestrune
