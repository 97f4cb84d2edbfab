#pragma once

// The match of a voice tool with a control source: the binding to use, and the two voice
// settings it implies (turning the remote's hold into Fn taps, and the Chromecast remote's
// voice mode, present for that remote only). The settings store applies one when a voice-tool
// trial begins. Not stored. Plain value and pure functions; any thread.

#include <optional>
#include <vector>

#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"

namespace kestrune {

struct VoiceToolAdapterProfile;

struct OnboardingVoicePairingPlan {
  VoiceToolUserBinding binding;
  OnboardingControlSource controlSource = OnboardingControlSource::unselected;
  bool fnTapModeEnabled = false;
  std::optional<ChromecastVoiceMode> chromecastVoiceMode;
  VoiceToolEvidenceState evidenceState = VoiceToolEvidenceState::unknown;

  // The plan for the tool on the source, or none when nothing fits. With a user binding, that
  // binding or nothing: one that does not fit is never replaced by a documented default.
  // Without one, the first of the tool's gestures (the preferred one first) that the source can
  // drive with the tool's documented key for it. `forceFunctionKey` plans with the Fn key
  // whatever the tool documents, also in place of the user binding's key.
  static std::optional<OnboardingVoicePairingPlan> resolve(
      OnboardingVoiceTool tool, OnboardingControlSource controlSource,
      std::optional<VoiceGestureMode> preferredGesture,
      const std::optional<VoiceToolUserBinding>& userBinding, bool forceFunctionKey);
  // The plan for the binding, unchecked.
  static OnboardingVoicePairingPlan makePlan(const VoiceToolUserBinding& binding,
                                             OnboardingControlSource controlSource,
                                             VoiceToolEvidenceState evidenceState);

  friend bool operator==(const OnboardingVoicePairingPlan&,
                         const OnboardingVoicePairingPlan&) = default;

 private:
  // A gesture the source drives itself, or a toggle with the Fn key from a source that only
  // holds its voice key (the hold becomes two Fn taps).
  static bool canDrive(VoiceGestureMode gesture, VoiceKeyMode shortcut,
                       OnboardingControlSource source);
  // The tool's gestures to try, in order: the preferred one, hold for a physical remote, the
  // tool's default, toggle, hold.
  static std::vector<VoiceGestureMode> gestureCandidates(
      const VoiceToolAdapterProfile& profile, OnboardingControlSource controlSource,
      std::optional<VoiceGestureMode> preferredGesture);
};

}  // namespace kestrune
