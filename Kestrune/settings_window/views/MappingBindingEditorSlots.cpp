#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"

#include "Kestrune/settings_window/views/ApplicationTargetPicker.h"
#include "Kestrune/settings_window/views/MappingActionFilterControl.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPanel.h"
#include "Kestrune/settings_window/views/MappingGestureTimingSection.h"
#include "Kestrune/settings_window/views/MappingHoldEditorPanel.h"
#include "Kestrune/settings_window/views/MappingMacroChoices.h"
#include "Kestrune/settings_window/views/MappingProfileToolbar.h"

namespace kestrune {

QWidget* MappingBindingEditorSlots::profileToolbar(SettingsPageContext& context) {
  return new MappingProfileToolbar(context);
}

QWidget* MappingBindingEditorSlots::macroList(SettingsPageContext& context,
                                              const ShortcutEditingTarget& target) {
  return new MappingMacroChoices(context, target);
}

QWidget* MappingBindingEditorSlots::actionFilterControl(SettingsPageContext& context) {
  return new MappingActionFilterControl(context);
}

QWidget* MappingBindingEditorSlots::actionEditor(SettingsPageContext& context,
                                                 const ShortcutEditingTarget& target) {
  return new MappingBindingEditorPanel(context, *this, target);
}

QWidget* MappingBindingEditorSlots::customApplicationPicker(SettingsPageContext& context,
                                                            const ShortcutEditingTarget& target) {
  return new ApplicationTargetPicker(context, target);
}

QWidget* MappingBindingEditorSlots::gestureTimingSection(SettingsPageContext& context) {
  return new MappingGestureTimingSection(context);
}

QWidget* MappingBindingEditorSlots::holdEditor(SettingsPageContext& context, RemoteButton button,
                                               bool profileScoped) {
  return new MappingHoldEditorPanel(context, button, profileScoped);
}

}  // namespace kestrune
