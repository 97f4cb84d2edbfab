#include "Kestrune/onboarding_controller/views/OnboardingVoiceToolPresenter.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding/OnboardingPolicies.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::DynamicColor;
using lumaro::viewkit::SystemColor;

namespace {

constexpr std::string_view kChosenMark = "checkmark.circle.fill";
constexpr std::string_view kOpenMark = "circle";
constexpr std::string_view kMissingSymbol = "exclamationmark.triangle.fill";
constexpr std::string_view kKeyboardSymbol = "keyboard.badge.ellipsis";
constexpr DynamicColor kBadgeWhite{"white", {1, 1, 1, 1}, {1, 1, 1, 1}};

ColorSpec voiceToolColor(SystemColor color, double opacity = 1.0) {
  return ColorSpec::system(color, opacity);
}

bool hasAvailability(
    const std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>& availability,
    OnboardingVoiceTool tool, OnboardingVoiceToolAvailability value) {
  const auto entry = availability.find(tool);
  return entry != availability.end() && entry->second == value;
}

OnboardingVoiceToolCard toolCard(OnboardingVoiceTool tool, bool notInstalled, bool selected) {
  const bool melra = tool == OnboardingVoiceTool::melra;
  return OnboardingVoiceToolCard{
      .tool = tool,
      .identifier = voiceToolCardIdentifier(tool),
      .symbol = voiceToolSymbol(tool),
      .titleKey = titleKey(tool),
      .detailKey = detailKey(tool),
      .notInstalled = notInstalled,
      .selected = selected,
      .markSymbol = selected ? kChosenMark : kOpenMark,
      .markColor = voiceToolColor(selected ? SystemColor::accent : SystemColor::secondary),
      .background = selected ? voiceToolColor(SystemColor::accent, 0.09)
                             : voiceToolColor(SystemColor::primary, 0.035),
      .border = selected ? voiceToolColor(SystemColor::accent, 0.65)
                         : voiceToolColor(SystemColor::primary, 0.08),
      .buttonMinimumHeight = melra ? 76.0 : 80.0,
      .cardMinimumHeight = melra ? 108.0 : 100.0,
      .spacing = melra ? 2.0 : 0.0,
      .websiteLink = melra,
  };
}

}  // namespace

std::string_view voiceToolSymbol(OnboardingVoiceTool tool) {
  switch (tool) {
    case OnboardingVoiceTool::doubao:
      return "quote.bubble.fill";
    case OnboardingVoiceTool::weixin:
      return "message.fill";
    case OnboardingVoiceTool::typeless:
      return "waveform.badge.mic";
    case OnboardingVoiceTool::melra:
      return "sparkles.rectangle.stack.fill";
    case OnboardingVoiceTool::other:
      return "ellipsis.circle.fill";
    case OnboardingVoiceTool::unselected:
      return kOpenMark;
  }
  return kOpenMark;
}

std::string voiceToolCardIdentifier(OnboardingVoiceTool tool) {
  return "voice-tool." + std::string(lumaro::toRaw(tool));
}

OnboardingVoiceToolPageLayout voiceToolPageLayout(
    const std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>& availability,
    bool noneDetected, OnboardingVoiceTool storedTool, OnboardingControlSource controlSource) {
  using Availability = OnboardingVoiceToolAvailability;
  OnboardingVoiceToolPageLayout layout;
  if (noneDetected) {
    layout.noneDetectedWarning =
        OnboardingVoiceToolNotice{kMissingSymbol, "onboarding.voice_tool.none_detected",
                                  voiceToolColor(SystemColor::orange), 0.22};
  }
  for (OnboardingVoiceTool tool : OnboardingVoiceToolVisibilityPolicy::visibleTools(availability)) {
    layout.cards.push_back(toolCard(
        tool, hasAvailability(availability, tool, Availability::notInstalled), tool == storedTool));
  }
  layout.doubaoInstallRow =
      hasAvailability(availability, OnboardingVoiceTool::doubao, Availability::notInstalled);
  if (storedTool == OnboardingVoiceTool::other) {
    layout.otherSetupHint =
        OnboardingVoiceToolNotice{"mic.badge.xmark", "onboarding.voice_tool.other.setup_detail",
                                  voiceToolColor(SystemColor::accent), 0.18};
  }
  layout.gestureChooser = supportedGestureModes(controlSource).size() > 1;
  return layout;
}

std::array<OnboardingGestureButton, 2> gestureButtons(VoiceGestureMode chosen) {
  const auto button = [chosen](VoiceGestureMode gesture) {
    const std::string raw(lumaro::toRaw(gesture));
    return OnboardingGestureButton{gesture, "gesture." + raw, "onboarding.gesture." + raw,
                                   gesture == chosen ? kChosenMark : kOpenMark};
  };
  return {button(VoiceGestureMode::hold), button(VoiceGestureMode::toggle)};
}

std::optional<std::size_t> effectiveGuideSelection(std::optional<int> selected,
                                                   std::size_t stepCount) {
  if (!selected || *selected < 0 || static_cast<std::size_t>(*selected) >= stepCount) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(*selected);
}

std::string guideTileIdentifier(std::size_t position) {
  return "input-guide." + std::to_string(position);
}

OnboardingGuideTileLook guideTileLook(bool done, bool selected) {
  const ColorSpec badgeFill = done       ? voiceToolColor(SystemColor::green)
                              : selected ? voiceToolColor(SystemColor::accent)
                                         : voiceToolColor(SystemColor::primary, 0.08);
  return OnboardingGuideTileLook{
      .showsCheckmark = done,
      .badgeFill = badgeFill,
      .badgeForeground =
          done || selected ? ColorSpec::dynamic(kBadgeWhite) : voiceToolColor(SystemColor::primary),
      .background = selected ? voiceToolColor(SystemColor::accent, 0.09)
                             : voiceToolColor(SystemColor::primary, 0.035),
      .border = selected ? voiceToolColor(SystemColor::accent, 0.55)
                         : voiceToolColor(SystemColor::primary, 0.08),
  };
}

OnboardingSystemFunctionKeyPanel systemFunctionKeyPanel(std::optional<bool> availableOverride,
                                                        OnboardingSystemFunctionKeyUsage usage) {
  const bool free =
      availableOverride.value_or(usage == OnboardingSystemFunctionKeyUsage::available);
  if (free) {
    return {kChosenMark, voiceToolColor(SystemColor::green),
            "onboarding.voice_tool.system_fn.ready", false};
  }
  return {kMissingSymbol, voiceToolColor(SystemColor::orange),
          "onboarding.voice_tool.system_fn.conflict", true};
}

OnboardingInputSourceStatusRow inputSourceStatusRow(OnboardingInputSourceSwitchResult result) {
  using Result = OnboardingInputSourceSwitchResult;
  const ColorSpec accent = voiceToolColor(SystemColor::accent);
  constexpr std::string_view kSelect = "onboarding.voice_tool.switch.select";
  switch (result) {
    case Result::notApplicable:
      return {"onboarding.voice_tool.switch.waiting", kKeyboardSymbol, accent, std::nullopt};
    case Result::selected:
      return {"onboarding.voice_tool.switch.selected", kChosenMark,
              voiceToolColor(SystemColor::green), std::nullopt};
    case Result::notSelected:
      return {"onboarding.voice_tool.switch.not_selected", kKeyboardSymbol, accent, kSelect};
    case Result::unavailable:
      return {"onboarding.voice_tool.switch.unavailable", kKeyboardSymbol, accent, kSelect};
    case Result::failed:
      return {"onboarding.voice_tool.switch.failed", kKeyboardSymbol, accent,
              "onboarding.voice_tool.switch.retry"};
  }
  return {"onboarding.voice_tool.switch.waiting", kKeyboardSymbol, accent, std::nullopt};
}

bool hasInputSourceStatusRow(OnboardingVoiceTool tool) {
  return tool == OnboardingVoiceTool::doubao || tool == OnboardingVoiceTool::weixin;
}

}  // namespace kestrune
