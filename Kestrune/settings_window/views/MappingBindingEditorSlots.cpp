#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"

#include "Kestrune/settings_window/views/MappingActionFilterControl.h"

namespace kestrune {

QWidget* MappingBindingEditorSlots::actionFilterControl(SettingsPageContext& context) {
  return new MappingActionFilterControl(context);
}

}  // namespace kestrune
