#pragma once

// The small building blocks the settings pages share: the settings window's button style and
// switching off the keyboard focus effect of buttons and rows that must not show one.
// Main thread only.

#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"

class QWidget;

namespace lumaro::viewkit {
class Button;
}

namespace kestrune {

// Bordered (prominent) styles in the plain look, glass (prominent) ones in the modern look.
void compatibilityButtonStyle(lumaro::viewkit::Button* button, CompatibilityButtonStyle style,
                              const SettingsVisualRenderingPolicy& policy);

// No focus ring on the widget, on every system.
void compatibilityFocusEffectDisabled(QWidget* widget);

}  // namespace kestrune
