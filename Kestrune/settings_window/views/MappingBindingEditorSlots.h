#pragma once

// The hardware mapping page's slots as the settings window fills them: the profile toolbar, the
// filter chip row, the action editor of a target (MappingBindingEditorPanel) with its macro
// choices and the custom application target picker, the hold editor of a button and the gesture
// timing section. The binding and hold editors take the view's mapping editor ports; the page
// hands the slots the window's ports, from which they take those and bind the editors' save
// status rows. Main thread only.

#include "Kestrune/settings_window/views/HardwareMappingPage.h"

namespace kestrune {

class MappingBindingEditorSlots : public HardwareMappingPageSlots {
 public:
  QWidget* profileToolbar(SettingsWindowPorts& ports) override;
  QWidget* actionFilterControl(SettingsWindowPorts& ports) override;
  QWidget* actionEditor(SettingsWindowPorts& ports, const ShortcutEditingTarget& target) override;

  // The binding editor's parts of other editors: the macro list in the combinations section,
  // and the custom application target picker below the sections. Each returns a new widget
  // following its own source, or none for an empty slot.
  virtual QWidget* macroList(SettingsWindowPorts& ports, const ShortcutEditingTarget& target);
  virtual QWidget* customApplicationPicker(SettingsWindowPorts& ports,
                                           const ShortcutEditingTarget& target);

  QWidget* gestureTimingSection(SettingsWindowPorts& ports) override;

  QWidget* holdEditor(SettingsWindowPorts& ports, RemoteButton button, bool profileScoped) override;
};

}  // namespace kestrune
