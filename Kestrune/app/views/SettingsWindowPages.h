#pragma once

// The pages the settings window shows in its page area: the hardware mapping page over the
// remote mapping canvas for a Siri Remote, another remote or no remote; every other page (the
// Chromecast remote's mapping page among them) is still its slot's empty page. Of the mapping
// page's own slots only the filter chips are filled; its other editors, panel, toolbar and remote
// selector are empty for now. The remote photos are read from the localisation store's resource
// bundle. Main thread only.

#include "Kestrune/remote_profiles/views/MappingRemotePhoto.h"
#include "Kestrune/settings_window/views/HardwareMappingPage.h"
#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

namespace kestrune {

class LocalizationStore;

class SettingsWindowPages final : public SettingsPageSlots {
 public:
  // The store outlives the pages.
  explicit SettingsWindowPages(const LocalizationStore& localization);

  QWidget* mappingPage(SettingsPageContext& context, SettingsMappingPageVariant variant) override;

 private:
  MappingRemoteImageResource images_;
  MappingBindingEditorSlots mappingSlots_;
};

}  // namespace kestrune
