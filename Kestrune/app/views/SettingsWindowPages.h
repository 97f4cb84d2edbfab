#pragma once

// The pages the settings window shows in its page area: the connection page, the hardware
// mapping page over the remote mapping canvas for a Siri Remote, another remote or no remote,
// the same page over the HCI button panel and the Chromecast canvas for the Chromecast remote,
// and the about, statistics, transcripts and applications pages (with the application detail
// panel's shortcut, input-target and scroll-region editors); every other page is still its slot's
// empty page. The mapping page's header holds the remote selector in its horizontal form, its
// filter bar the filter chips, its binding editor the action editor panel with the application
// target picker, its hold editor slot the hold editor, its button-speed tab the gesture timing
// section, its voice slot the voice settings panel, its toolbar the mapping profile toolbar and
// the panel's combinations the macro choices. The remote photos are read from the localisation
// store's resource bundle. Main thread only.

#include "Kestrune/remote_profiles/views/MappingRemotePhoto.h"
#include "Kestrune/settings_window/views/ApplicationEditors.h"
#include "Kestrune/settings_window/views/HardwareMappingPage.h"
#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

namespace kestrune {

class LocalizationStore;

class SettingsWindowPages final : public SettingsPageSlots {
 public:
  // The store outlives the pages.
  explicit SettingsWindowPages(const LocalizationStore& localization);

  SettingsFramedPage connectionPage(SettingsWindowPorts& ports) override;
  QWidget* mappingPage(SettingsWindowPorts& ports, SettingsMappingPageVariant variant) override;
  SettingsFramedPage aboutPage(SettingsWindowPorts& ports,
                               const AppIconCatalog<QImage>& icons) override;
  SettingsFramedPage statisticsPage(SettingsWindowPorts& ports) override;
  SettingsFramedPage transcriptHistoryPage(SettingsWindowPorts& ports) override;
  SettingsFramedPage applicationsPage(SettingsWindowPorts& ports) override;

 private:
  // The mapping page's slots filled so far.
  class MappingSlots final : public MappingBindingEditorSlots {
   public:
    QWidget* remoteSelector(SettingsWindowPorts& ports) override;
    QWidget* voiceSettingsPanel(SettingsWindowPorts& ports, bool includeSiriScrollArrow) override;
  };

  const LocalizationStore& localization_;
  MappingRemoteImageResource images_;
  MappingSlots mappingSlots_;
  // The application detail panel's places filled so far: none.
  ApplicationEditorSlots applicationSlots_;
};

}  // namespace kestrune
