#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"

namespace kestrune {

using lumaro::platform::InputSource;
using Result = OnboardingInputSourceSwitchResult;

namespace {

Result selectionResult(InputSource& source) {
  return source.select().succeeded() ? Result::selected : Result::failed;
}

}  // namespace

std::optional<std::string_view> inputSourceIdentifier(OnboardingVoiceTool tool) {
  switch (tool) {
    case OnboardingVoiceTool::doubao:
      return "com.bytedance.inputmethod.doubaoime.pinyin";
    case OnboardingVoiceTool::weixin:
      return "com.tencent.inputmethod.wetype.pinyin";
    case OnboardingVoiceTool::unselected:
    case OnboardingVoiceTool::typeless:
    case OnboardingVoiceTool::melra:
    case OnboardingVoiceTool::other:
      break;
  }
  return std::nullopt;
}

std::unique_ptr<InputSource> OnboardingInputSourceSwitcher::inputSource(
    std::string_view identifier, bool includeAllInstalled) const {
  auto sources = inputSources_->list(includeAllInstalled);
  if (!sources) {
    return nullptr;
  }
  for (auto& source : *sources) {
    if (source->identifier() == identifier) {
      return std::move(source);
    }
  }
  return nullptr;
}

std::optional<std::string> OnboardingInputSourceSwitcher::currentInputSourceID() const {
  auto current = inputSources_->currentKeyboardSource();
  if (!current) {
    return std::nullopt;
  }
  return current->identifier();
}

bool OnboardingInputSourceSwitcher::isSelected(OnboardingVoiceTool tool) const {
  auto identifier = inputSourceIdentifier(tool);
  return identifier && currentInputSourceID() == *identifier;
}

OnboardingInputSourceSwitchResult OnboardingInputSourceSwitcher::selectIfNeeded(
    OnboardingVoiceTool tool) const {
  return switchTo(tool, true);
}

OnboardingInputSourceSwitchResult OnboardingInputSourceSwitcher::prepareForVoiceSession(
    OnboardingVoiceTool tool) const {
  return switchTo(tool, false);
}

OnboardingInputSourceSwitchResult OnboardingInputSourceSwitcher::switchTo(
    OnboardingVoiceTool tool, bool enablingFirst) const {
  auto identifier = inputSourceIdentifier(tool);
  if (!identifier) {
    return Result::notApplicable;
  }
  if (currentInputSourceID() == *identifier) {
    return Result::selected;
  }
  // A voice session never enables an input method: only the onboarding's explicit switch does.
  if (!enablingFirst) {
    return selectEnabledInputSource(*identifier);
  }
  auto source = inputSource(*identifier, true);
  if (!source) {
    return Result::unavailable;
  }
  if (!source->enable().succeeded()) {
    return Result::failed;
  }
  return selectionResult(*source);
}

OnboardingInputSourceSwitchResult OnboardingInputSourceSwitcher::selectEnabledInputSource(
    std::string_view identifier) const {
  auto source = inputSource(identifier, false);
  if (!source) {
    return Result::unavailable;
  }
  return selectionResult(*source);
}

}  // namespace kestrune
