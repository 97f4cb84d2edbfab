#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"

#include "Kestrune/settings_window/views/MappingActionFilterControl.h"
#include "Kestrune/settings_window/views/MappingGestureTimingSection.h"

namespace kestrune {

QWidget* MappingBindingEditorSlots::actionFilterControl(SettingsPageContext& context) {
  return new MappingActionFilterControl(context);
}

QWidget* MappingBindingEditorSlots::gestureTimingSection(SettingsPageContext& context) {
  return new MappingGestureTimingSection(context);
}

}  // namespace kestrune
