#pragma once

// Chooses between the settings window's two looks: the modern look of a system that offers
// glass materials (glass button styles, a glass container around grouped panels, a soft
// scroll-edge effect), and the plain look (bordered button styles, plain content) used on
// every other system and always while the settings screenshot mode runs. The composition root
// makes one from the process environment at start-up; a plain value, any thread.

#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

// The settings window's button styles.
enum class CompatibilityButtonStyle { standard, prominent };

// The platform button style a settings button gets.
enum class SettingsButtonLook { glass, glassProminent, bordered, borderedProminent };

class SettingsVisualRenderingPolicy {
 public:
  // "KESTRUNE_SETTINGS_SCREENSHOT_DIR" in the environment, whatever its value, selects the
  // screenshot harness. `systemOffersGlass`: the host system has the glass materials.
  SettingsVisualRenderingPolicy(const lumaro::platform::ProcessEnvironment& environment,
                                bool systemOffersGlass);

  bool isScreenshotHarness() const { return isScreenshotHarness_; }
  bool usesModernLook() const { return systemOffersGlass_ && !isScreenshotHarness_; }

  SettingsButtonLook buttonLook(CompatibilityButtonStyle style) const;
  bool usesGlassContainer() const { return usesModernLook(); }
  bool usesScrollEdgeEffect() const { return usesModernLook(); }

 private:
  bool isScreenshotHarness_;
  bool systemOffersGlass_;
};

}  // namespace kestrune
