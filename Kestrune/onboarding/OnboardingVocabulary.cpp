#include "Kestrune/onboarding/OnboardingVocabulary.h"

#include <algorithm>

namespace kestrune {

namespace {

// The index in the walk, controlMethod standing where remoteAvailability does.
std::optional<std::size_t> walkPosition(OnboardingStep step) {
  if (step == OnboardingStep::controlMethod) {
    step = OnboardingStep::remoteAvailability;
  }
  const auto found = std::ranges::find(kVisibleOnboardingSteps, step);
  if (found == kVisibleOnboardingSteps.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(found - kVisibleOnboardingSteps.begin());
}

std::string formedKey(std::string_view prefix, std::string_view raw, std::string_view suffix) {
  std::string key(prefix);
  key.append(raw).append(suffix);
  return key;
}

}  // namespace

std::optional<OnboardingStep> next(OnboardingStep step) {
  const auto position = walkPosition(step);
  if (!position || *position + 1 >= kVisibleOnboardingSteps.size()) {
    return std::nullopt;
  }
  return kVisibleOnboardingSteps[*position + 1];
}

std::optional<OnboardingStep> previous(OnboardingStep step) {
  const auto position = walkPosition(step);
  if (!position || *position < 1) {
    return std::nullopt;
  }
  return kVisibleOnboardingSteps[*position - 1];
}

double progress(OnboardingStep step) {
  const auto position = walkPosition(step);
  return position ? static_cast<double>(*position) * 0.125 : 0.0;
}

OnboardingPhase phase(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome:
    case OnboardingStep::remoteAvailability:
    case OnboardingStep::controlMethod:
      return OnboardingPhase::prepare;
    case OnboardingStep::permissions:
    case OnboardingStep::remote:
    case OnboardingStep::audio:
    case OnboardingStep::voiceTool:
      return OnboardingPhase::setup;
    case OnboardingStep::voiceTest:
    case OnboardingStep::controls:
    case OnboardingStep::complete:
      return OnboardingPhase::tryIt;
  }
  return OnboardingPhase::prepare;
}

std::string localizationKey(OnboardingPhase phase) {
  return formedKey("onboarding.phase.", lumaro::toRaw(phase), "");
}

std::string titleKey(OnboardingControlMethod method) {
  return formedKey("onboarding.control_method.", lumaro::toRaw(method), ".title");
}

std::string detailKey(OnboardingControlMethod method) {
  return formedKey("onboarding.control_method.", lumaro::toRaw(method), ".detail");
}

bool usesOnDemandAudioOutput(OnboardingControlMethod method) {
  return method == OnboardingControlMethod::iPhoneApp ||
         method == OnboardingControlMethod::webRemote;
}

std::string titleKey(OnboardingControlSource source) {
  return formedKey("onboarding.control_source.", lumaro::toRaw(source), ".title");
}

std::string detailKey(OnboardingControlSource source) {
  if (source == OnboardingControlSource::chromecastRemote) {
    return "onboarding.control_source.chromecast_remote.hold_detail";
  }
  return formedKey("onboarding.control_source.", lumaro::toRaw(source), ".detail");
}

std::set<VoiceGestureMode> supportedGestureModes(OnboardingControlSource source) {
  switch (source) {
    case OnboardingControlSource::unselected:
      return {};
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::siriRemote:
    case OnboardingControlSource::chromecastRemote:
      return {VoiceGestureMode::hold};
    case OnboardingControlSource::appleCompanion:
    case OnboardingControlSource::webRemote:
      return {VoiceGestureMode::hold, VoiceGestureMode::toggle};
  }
  return {};
}

std::string titleKey(OnboardingVoiceTool tool) {
  return formedKey("onboarding.voice_tool.", lumaro::toRaw(tool), ".title");
}

std::string detailKey(OnboardingVoiceTool tool) {
  return formedKey("onboarding.voice_tool.", lumaro::toRaw(tool), ".detail");
}

}  // namespace kestrune
