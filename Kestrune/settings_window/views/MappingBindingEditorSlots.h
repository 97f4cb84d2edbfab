#pragma once

// The hardware mapping page's binding editor slots as the settings window fills them: the
// filter chip row and the hold editor of a button. The action editor of a target is still an
// empty slot. Main thread only.

#include "Kestrune/settings_window/views/HardwareMappingPage.h"

namespace kestrune {

class MappingBindingEditorSlots : public HardwareMappingPageSlots {
 public:
  QWidget* actionFilterControl(SettingsPageContext& context) override;
  QWidget* holdEditor(SettingsPageContext& context, RemoteButton button,
                      bool profileScoped) override;
};

}  // namespace kestrune
