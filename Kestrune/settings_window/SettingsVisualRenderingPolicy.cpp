#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"

namespace kestrune {

SettingsVisualRenderingPolicy::SettingsVisualRenderingPolicy(
    const lumaro::platform::ProcessEnvironment& environment, bool systemOffersGlass)
    : isScreenshotHarness_(environment.variable("KESTRUNE_SETTINGS_SCREENSHOT_DIR").has_value()),
      systemOffersGlass_(systemOffersGlass) {}

SettingsButtonLook SettingsVisualRenderingPolicy::buttonLook(CompatibilityButtonStyle style) const {
  const bool prominent = style == CompatibilityButtonStyle::prominent;
  if (usesModernLook()) {
    return prominent ? SettingsButtonLook::glassProminent : SettingsButtonLook::glass;
  }
  return prominent ? SettingsButtonLook::borderedProminent : SettingsButtonLook::bordered;
}

}  // namespace kestrune
