#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"

#include "Kestrune/settings_window/views/MappingActionFilterControl.h"
#include "Kestrune/settings_window/views/MappingHoldEditorPanel.h"

namespace kestrune {

QWidget* MappingBindingEditorSlots::actionFilterControl(SettingsPageContext& context) {
  return new MappingActionFilterControl(context);
}

QWidget* MappingBindingEditorSlots::holdEditor(SettingsPageContext& context, RemoteButton button,
                                               bool profileScoped) {
  return new MappingHoldEditorPanel(context, button, profileScoped);
}

}  // namespace kestrune
