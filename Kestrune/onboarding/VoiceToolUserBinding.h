#pragma once

// The voice-tool binding in force for one tool: which key the system presses for it, whether
// that key is held or tapped, where the choice came from and how far a voice test proved it.
// The settings store keeps a staged and a verified one as JSON (keys equal to the field names,
// in member order; the two optional members left out when absent). Plain value; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Foundation/Time.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

struct VoiceToolUserBinding {
  OnboardingVoiceTool tool = OnboardingVoiceTool::unselected;
  VoiceKeyMode shortcut = VoiceKeyMode::function;
  VoiceGestureMode gestureMode = VoiceGestureMode::hold;
  VoiceToolBindingSource source = VoiceToolBindingSource::documentedDefault;
  VoiceToolBindingValidationState validationState = VoiceToolBindingValidationState::staged;
  std::optional<std::string> verifiedToolVersion;
  std::optional<lumaro::Date> verifiedAt;

  friend bool operator==(const VoiceToolUserBinding&, const VoiceToolUserBinding&) = default;
};

// JSON text, coded in OnboardingJson.cpp.
lumaro::json::EncodeResult encodeJson(const VoiceToolUserBinding& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<VoiceToolUserBinding> decodeJson(std::string_view text,
                                                            lumaro::json::As<VoiceToolUserBinding>);

}  // namespace kestrune

// The five enumerations are required and must hold a known raw value; there are no defaults.
template <>
struct lumaro::json::RecordFields<kestrune::VoiceToolUserBinding> {
  using B = kestrune::VoiceToolUserBinding;
  static constexpr auto fields = std::make_tuple(
      field("tool", &B::tool), field("shortcut", &B::shortcut),
      field("gestureMode", &B::gestureMode), field("source", &B::source),
      field("validationState", &B::validationState),
      field("verifiedToolVersion", &B::verifiedToolVersion), field("verifiedAt", &B::verifiedAt));
};
