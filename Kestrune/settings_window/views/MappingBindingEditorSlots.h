#pragma once

// The hardware mapping page's slots as the settings window fills them: the profile toolbar, the
// filter chip row, the action editor of a target (MappingBindingEditorPanel) with its macro
// choices and the custom application target picker, the hold editor of a button and the gesture
// timing section. The binding and hold editors take the view's mapping editor ports; the page
// hands the slots its context, from which they take those ports and bind the editors' save
// status rows. Main thread only.

#include "Kestrune/settings_window/views/HardwareMappingPage.h"

namespace kestrune {

class MappingBindingEditorSlots : public HardwareMappingPageSlots {
 public:
  QWidget* profileToolbar(SettingsPageContext& context) override;
  QWidget* actionFilterControl(SettingsPageContext& context) override;
  QWidget* actionEditor(SettingsPageContext& context, const ShortcutEditingTarget& target) override;

  // The binding editor's parts of other editors: the macro list in the combinations section,
  // and the custom application target picker below the sections. Each returns a new widget
  // following its own source, or none for an empty slot.
  virtual QWidget* macroList(SettingsPageContext& context, const ShortcutEditingTarget& target);
  virtual QWidget* customApplicationPicker(SettingsPageContext& context,
                                           const ShortcutEditingTarget& target);

  QWidget* gestureTimingSection(SettingsPageContext& context) override;

  QWidget* holdEditor(SettingsPageContext& context, RemoteButton button,
                      bool profileScoped) override;
};

}  // namespace kestrune
