#pragma once

// The small building blocks the settings pages share: the settings window's button style, the
// container that groups a page's panels, the scroll-edge effect of a page's scroll view, and
// switching off the keyboard focus effect of buttons and rows that must not show one. Qt has no
// glass materials, so each block keeps the choice of look and draws the plain one in both.
// Main thread only.

#include <string_view>

#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"

class QAbstractScrollArea;
class QWidget;

namespace lumaro::viewkit {
class Button;
}

namespace kestrune {

// Bordered (prominent) styles in the plain look, glass (prominent) ones in the modern look.
void compatibilityButtonStyle(lumaro::viewkit::Button* button, CompatibilityButtonStyle style,
                              const SettingsVisualRenderingPolicy& policy);

// A button with the title in the style: prominent for a panel's main action, standard elsewhere.
lumaro::viewkit::Button* compatibilityButton(std::string_view title, CompatibilityButtonStyle style,
                                             const SettingsVisualRenderingPolicy& policy,
                                             QWidget* parent = nullptr);

// Groups the panels of a page, `spacing` apart in the modern look: the content itself, placed
// where the caller puts the container.
QWidget* compatibilityGlassContainer(QWidget* content, double spacing,
                                     const SettingsVisualRenderingPolicy& policy);

// The soft top scroll-edge effect of the modern look on a page's scroll view; the scroll view
// stays as it is.
void compatibilityScrollEdgeEffect(QAbstractScrollArea* scrollView,
                                   const SettingsVisualRenderingPolicy& policy);

// No focus ring on the widget, on every system.
void compatibilityFocusEffectDisabled(QWidget* widget);

}  // namespace kestrune
