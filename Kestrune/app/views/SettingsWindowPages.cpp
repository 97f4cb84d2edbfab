#include "Kestrune/app/views/SettingsWindowPages.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/views/ApplicationsPage.h"
#include "Kestrune/settings_window/views/ChromecastMappingPage.h"
#include "Kestrune/settings_window/views/ConnectionPage.h"
#include "Kestrune/settings_window/views/MappingVoiceSettingsPanel.h"
#include "Kestrune/settings_window/views/RemoteDeviceSelector.h"
#include "Kestrune/settings_window/views/RemoteMappingPageCanvas.h"
#include "Kestrune/settings_window/views/SettingsAboutPageContent.h"
#include "Kestrune/settings_window/views/StatisticsPage.h"
#include "Kestrune/settings_window/views/TranscriptsPage.h"

namespace kestrune {

SettingsWindowPages::SettingsWindowPages(const LocalizationStore& localization)
    : localization_(localization),
      images_([&localization] { return localization.resourceBundle(); }) {}

QWidget* SettingsWindowPages::MappingSlots::remoteSelector(SettingsWindowPorts& ports) {
  return new RemoteDeviceSelector(ports.connection, false);
}

QWidget* SettingsWindowPages::MappingSlots::voiceSettingsPanel(SettingsWindowPorts& ports,
                                                               bool includeSiriScrollArrow) {
  return new MappingVoiceSettingsPanel(ports.mapping, ports.connection, includeSiriScrollArrow);
}

SettingsFramedPage SettingsWindowPages::connectionPage(SettingsWindowPorts& ports) {
  // The Chromecast remote's photo is named in the window's own language.
  return makeConnectionPage(ports.connection, localization_);
}

QWidget* SettingsWindowPages::mappingPage(SettingsWindowPorts& windowPorts,
                                          SettingsMappingPageVariant variant) {
  MappingPagePorts& ports = windowPorts.mapping;
  if (variant == SettingsMappingPageVariant::chromecast) {
    // The Chromecast remote's photo is named in the window's own language.
    return new HardwareMappingPage(ports, windowPorts, mappingSlots_,
                                   chromecastMappingPageCanvas(ports, localization_), false);
  }
  return new HardwareMappingPage(ports, windowPorts, mappingSlots_,
                                 remoteMappingPageCanvas(ports, images_), false);
}

SettingsFramedPage SettingsWindowPages::aboutPage(SettingsWindowPorts& ports,
                                                  const AppIconCatalog<QImage>& icons) {
  return makeSettingsAboutPage(ports.about, icons);
}

SettingsFramedPage SettingsWindowPages::statisticsPage(SettingsWindowPorts& ports) {
  return makeStatisticsPage(ports.statistics);
}

SettingsFramedPage SettingsWindowPages::transcriptHistoryPage(SettingsWindowPorts& ports) {
  return makeTranscriptsPage(ports.transcripts);
}

SettingsFramedPage SettingsWindowPages::applicationsPage(SettingsWindowPorts& ports) {
  return makeApplicationsPage(ports.applications, applicationSlots_);
}

}  // namespace kestrune
