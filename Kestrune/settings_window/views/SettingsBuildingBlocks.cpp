#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"

#include <QWidget>

#include "ViewKit/Button.h"

namespace kestrune {

using lumaro::viewkit::ButtonStyle;

void compatibilityButtonStyle(lumaro::viewkit::Button* button, CompatibilityButtonStyle style,
                              const SettingsVisualRenderingPolicy& policy) {
  // Qt has no glass materials: the modern look's glass styles draw as their bordered twins.
  switch (policy.buttonLook(style)) {
    case SettingsButtonLook::glass:
    case SettingsButtonLook::bordered:
      button->setButtonStyle(ButtonStyle::bordered);
      break;
    case SettingsButtonLook::glassProminent:
    case SettingsButtonLook::borderedProminent:
      button->setButtonStyle(ButtonStyle::borderedProminent);
      break;
  }
}

void compatibilityFocusEffectDisabled(QWidget* widget) {
  if (auto* button = dynamic_cast<lumaro::viewkit::Button*>(widget)) {
    button->setFocusEffectEnabled(false);
  }
  widget->setProperty("lumaro.focusEffectDisabled", true);
}

}  // namespace kestrune
