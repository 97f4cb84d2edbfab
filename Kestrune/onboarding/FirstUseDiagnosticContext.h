#pragma once

// The onboarding flow seen from the first-use diagnostics: the current step, the user's choices,
// the facts observed so far, the voice-test attempt and the remote's input counts, and the one
// failure reason that blocks the user now. The window's controller builds a context whenever it
// needs a verdict. Plain values and a pure decision; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/FirstUseVoiceAttempt.h"
#include "Kestrune/onboarding/OnboardingPolicies.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

// The kind of the last input of the chosen remote seen during the onboarding.
enum class FirstUseRemoteInputKind { none, voice, control };

// How often the chosen remote's voice button was pressed and how many of its other buttons were
// observed.
struct FirstUseRemoteInputDiagnostic {
  std::int64_t voiceButtonPressCount = 0;
  std::int64_t controlButtonObservationCount = 0;
  FirstUseRemoteInputKind lastInputKind = FirstUseRemoteInputKind::none;

  friend bool operator==(const FirstUseRemoteInputDiagnostic&,
                         const FirstUseRemoteInputDiagnostic&) = default;
};

struct FirstUseDiagnosticContext {
  OnboardingStep step = OnboardingStep::welcome;
  OnboardingRemoteAvailability remoteAvailability = OnboardingRemoteAvailability::unselected;
  OnboardingControlMethod controlMethod = OnboardingControlMethod::unselected;
  OnboardingControlSource controlSource = OnboardingControlSource::unselected;
  OnboardingCapabilities capabilities;
  // An output device identifier is chosen in the settings.
  bool hasSelectedAudioUID = false;
  // The voice-test attempt under way or last finished, if any.
  std::optional<FirstUseVoiceAttemptDiagnostic> voiceAttempt;
  FirstUseRemoteInputDiagnostic remoteInput;
  // The chosen source's voice component is not installed.
  bool voiceComponentMissing = false;
  // The chosen source needs an authorization before its voice works.
  bool voiceAuthorizationRequired = false;

  // What blocks the current step, or none. Each step has its own rules, the first that fires
  // wins. On the voice test an attempt, once there is one, decides alone: only a failed attempt
  // gives a reason, that of its result. The complete step rechecks what the setup steps required
  // (not the voice test or the controls).
  std::optional<FirstUseFailureReason> failureReason() const;

  friend bool operator==(const FirstUseDiagnosticContext&,
                         const FirstUseDiagnosticContext&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::FirstUseRemoteInputKind> {
  using K = kestrune::FirstUseRemoteInputKind;
  static constexpr std::array entries{
      std::pair{K::none, std::string_view("none")},
      std::pair{K::voice, std::string_view("voice")},
      std::pair{K::control, std::string_view("control")},
  };
};
