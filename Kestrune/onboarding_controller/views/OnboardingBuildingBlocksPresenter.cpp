#include "Kestrune/onboarding_controller/views/OnboardingBuildingBlocksPresenter.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

namespace {

constexpr std::string_view kCheckSymbol = "checkmark.circle.fill";
constexpr std::string_view kOpenSymbol = "circle";

}  // namespace

OnboardingStatusCardLook statusCardLook(bool isComplete,
                                        const std::optional<ColorSpec>& pendingColor,
                                        bool compact) {
  const ColorSpec tint = isComplete     ? ColorSpec::system(SystemColor::green)
                         : pendingColor ? *pendingColor
                                        : ColorSpec::system(SystemColor::accent);
  return OnboardingStatusCardLook{
      .tint = tint,
      .iconBackground = tint.withOpacity(0.1),
      .background = pendingColor ? pendingColor->withOpacity(0.08)
                                 : ColorSpec::system(SystemColor::primary, 0.035),
      .spacing = compact ? 10.0 : 13.0,
      .symbolSize = compact ? 18.0 : 20.0,
      .iconSide = compact ? 32.0 : 36.0,
      .margin = compact ? 10.0 : 14.0,
  };
}

OnboardingRowMarks permissionRowMarks(bool granted) {
  const ColorSpec icon = ColorSpec::system(granted ? SystemColor::green : SystemColor::accent);
  return OnboardingRowMarks{
      .iconColor = icon,
      .iconBackground = icon.withOpacity(0.1),
      .stateSymbol = granted ? kCheckSymbol : kOpenSymbol,
      .stateColor = ColorSpec::system(granted ? SystemColor::green : SystemColor::secondary),
  };
}

OnboardingPhoneAppRowLook phoneAppInstalledRowLook(bool confirmed) {
  if (confirmed) {
    return {permissionRowMarks(true), "onboarding.permissions.iphone_app_installed.confirmed",
            ColorSpec::system(SystemColor::primary, 0.035), std::nullopt};
  }
  return {permissionRowMarks(false), "onboarding.permissions.iphone_app_installed.pending",
          ColorSpec::system(SystemColor::accent, 0.065),
          ColorSpec::system(SystemColor::accent, 0.18)};
}

OnboardingSideCheckLook sideCheckLook(bool isComplete) {
  if (isComplete) {
    return {kCheckSymbol, ColorSpec::system(SystemColor::green)};
  }
  return {kOpenSymbol, ColorSpec::system(SystemColor::accent, 0.65)};
}

}  // namespace kestrune
