#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"

#include <algorithm>

#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"

namespace kestrune {

bool OnboardingVoicePairingPlan::canDrive(VoiceGestureMode gesture, VoiceKeyMode shortcut,
                                          OnboardingControlSource source) {
  const std::set<VoiceGestureMode> driven = supportedGestureModes(source);
  if (driven.contains(gesture)) {
    return true;
  }
  if (gesture == VoiceGestureMode::hold || shortcut != VoiceKeyMode::function) {
    return false;
  }
  return driven == std::set{VoiceGestureMode::hold};
}

std::vector<VoiceGestureMode> OnboardingVoicePairingPlan::gestureCandidates(
    const VoiceToolAdapterProfile& profile, OnboardingControlSource controlSource,
    std::optional<VoiceGestureMode> preferredGesture) {
  std::vector<VoiceGestureMode> candidates;
  const auto append = [&](std::optional<VoiceGestureMode> gesture) {
    if (gesture && profile.supportedGestures.contains(*gesture) &&
        std::ranges::find(candidates, *gesture) == candidates.end()) {
      candidates.push_back(*gesture);
    }
  };
  append(preferredGesture);
  if (controlSource == OnboardingControlSource::chromecastRemote ||
      controlSource == OnboardingControlSource::xiaomiRemote ||
      controlSource == OnboardingControlSource::siriRemote) {
    append(VoiceGestureMode::hold);
  }
  append(profile.defaultGesture);
  append(VoiceGestureMode::toggle);
  append(VoiceGestureMode::hold);
  return candidates;
}

std::optional<OnboardingVoicePairingPlan> OnboardingVoicePairingPlan::resolve(
    OnboardingVoiceTool tool, OnboardingControlSource controlSource,
    std::optional<VoiceGestureMode> preferredGesture,
    const std::optional<VoiceToolUserBinding>& userBinding, bool forceFunctionKey) {
  if (tool == OnboardingVoiceTool::unselected ||
      controlSource == OnboardingControlSource::unselected) {
    return std::nullopt;
  }
  const VoiceToolAdapterProfile profile = VoiceToolAdapterProfile::profile(tool);
  if (userBinding) {
    VoiceToolUserBinding binding = *userBinding;
    if (forceFunctionKey) {
      binding.shortcut = VoiceKeyMode::function;
    }
    if (binding.tool != tool || !profile.supportedGestures.contains(binding.gestureMode) ||
        !canDrive(binding.gestureMode, binding.shortcut, controlSource)) {
      return std::nullopt;
    }
    return makePlan(binding, controlSource, profile.evidenceState);
  }
  for (VoiceGestureMode gesture : gestureCandidates(profile, controlSource, preferredGesture)) {
    VoiceKeyMode key = VoiceKeyMode::function;
    if (!forceFunctionKey) {
      const auto documented = profile.defaultShortcuts.find(gesture);
      if (documented == profile.defaultShortcuts.end()) {
        continue;
      }
      key = documented->second;
    }
    if (canDrive(gesture, key, controlSource)) {
      const VoiceToolUserBinding binding{tool,
                                         key,
                                         gesture,
                                         VoiceToolBindingSource::documentedDefault,
                                         VoiceToolBindingValidationState::staged,
                                         std::nullopt,
                                         std::nullopt};
      return makePlan(binding, controlSource, profile.evidenceState);
    }
  }
  return std::nullopt;
}

OnboardingVoicePairingPlan OnboardingVoicePairingPlan::makePlan(
    const VoiceToolUserBinding& binding, OnboardingControlSource controlSource,
    VoiceToolEvidenceState evidenceState) {
  const bool toggle = binding.gestureMode == VoiceGestureMode::toggle;
  OnboardingVoicePairingPlan plan;
  plan.binding = binding;
  plan.controlSource = controlSource;
  plan.fnTapModeEnabled = toggle && binding.shortcut == VoiceKeyMode::function &&
                          !supportedGestureModes(controlSource).contains(VoiceGestureMode::toggle);
  if (controlSource == OnboardingControlSource::chromecastRemote) {
    plan.chromecastVoiceMode = toggle ? ChromecastVoiceMode::toggle : ChromecastVoiceMode::hold;
  }
  plan.evidenceState = evidenceState;
  return plan;
}

}  // namespace kestrune
