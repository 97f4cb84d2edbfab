#pragma once

// What the application knows of each voice-input tool, built in: the gestures it can be driven
// with, its documented default key per gesture, the gesture preferred for it, how the tool is
// found and opened, and how well those defaults are confirmed. Built on demand, never stored;
// pure, any thread.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

// How the application finds, checks and opens a tool.
enum class VoiceToolIntegrationKind {
  // A system input method, selected through the text input sources; no run state of its own.
  inputSource,
  // An application found by its bundle identifier.
  applicationBundle,
  // An application found and opened through its public URL scheme.
  publicURLScheme,
  none,
};

struct VoiceToolAdapterProfile {
  OnboardingVoiceTool tool = OnboardingVoiceTool::unselected;
  std::set<VoiceGestureMode> supportedGestures;
  // A gesture may be supported without a default key.
  std::map<VoiceGestureMode, VoiceKeyMode> defaultShortcuts;
  // Absent only for `unselected`.
  std::optional<VoiceGestureMode> defaultGesture;
  VoiceToolIntegrationKind integrationKind = VoiceToolIntegrationKind::none;
  VoiceToolEvidenceState evidenceState = VoiceToolEvidenceState::unknown;

  static VoiceToolAdapterProfile profile(OnboardingVoiceTool tool);

  friend bool operator==(const VoiceToolAdapterProfile&, const VoiceToolAdapterProfile&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VoiceToolIntegrationKind> {
  using K = kestrune::VoiceToolIntegrationKind;
  static constexpr std::array entries{
      std::pair{K::inputSource, std::string_view("inputSource")},
      std::pair{K::applicationBundle, std::string_view("applicationBundle")},
      std::pair{K::publicURLScheme, std::string_view("publicURLScheme")},
      std::pair{K::none, std::string_view("none")},
  };
};
