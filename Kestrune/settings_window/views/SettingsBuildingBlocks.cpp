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

lumaro::viewkit::Button* compatibilityButton(std::string_view title, CompatibilityButtonStyle style,
                                             const SettingsVisualRenderingPolicy& policy,
                                             QWidget* parent) {
  auto* button = new lumaro::viewkit::Button(style == CompatibilityButtonStyle::prominent
                                                 ? ButtonStyle::borderedProminent
                                                 : ButtonStyle::bordered,
                                             parent);
  button->setTitle(title);
  compatibilityButtonStyle(button, style, policy);
  return button;
}

QWidget* compatibilityGlassContainer(QWidget* content, double /*spacing*/,
                                     const SettingsVisualRenderingPolicy& policy) {
  if (policy.usesGlassContainer()) {
    // The glass container's effect is its materials, which Qt lacks: its content is drawn as
    // in the plain look.
    return content;
  }
  return content;
}

void compatibilityScrollEdgeEffect(QAbstractScrollArea* /*scrollView*/,
                                   const SettingsVisualRenderingPolicy& policy) {
  if (policy.usesScrollEdgeEffect()) {
    // The soft edge is a glass material too; without it the edge stays as in the plain look.
    return;
  }
}

void compatibilityFocusEffectDisabled(QWidget* widget) {
  if (auto* button = dynamic_cast<lumaro::viewkit::Button*>(widget)) {
    button->setFocusEffectEnabled(false);
  }
  widget->setProperty("lumaro.focusEffectDisabled", true);
}

}  // namespace kestrune
