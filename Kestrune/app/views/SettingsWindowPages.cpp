#include "Kestrune/app/views/SettingsWindowPages.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/SettingsView.h"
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

QWidget* SettingsWindowPages::MappingSlots::remoteSelector(SettingsPageContext& context) {
  return new RemoteDeviceSelector(context.ports.connection, false);
}

QWidget* SettingsWindowPages::MappingSlots::voiceSettingsPanel(SettingsPageContext& context,
                                                               bool includeSiriScrollArrow) {
  return new MappingVoiceSettingsPanel(*context.ports.mapping, context.ports.connection,
                                       includeSiriScrollArrow);
}

SettingsFramedPage SettingsWindowPages::connectionPage(SettingsPageContext& context) {
  // The Chromecast remote's photo is named in the window's own language.
  return makeConnectionPage(context.ports.connection, localization_);
}

QWidget* SettingsWindowPages::mappingPage(SettingsPageContext& context,
                                          SettingsMappingPageVariant variant) {
  MappingPagePorts& ports = *context.ports.mapping;
  if (variant == SettingsMappingPageVariant::chromecast) {
    // The Chromecast remote's photo is named in the window's own language.
    return new HardwareMappingPage(ports, context, mappingSlots_,
                                   chromecastMappingPageCanvas(ports, localization_), false);
  }
  return new HardwareMappingPage(ports, context, mappingSlots_,
                                 remoteMappingPageCanvas(ports, images_), false);
}

SettingsFramedPage SettingsWindowPages::aboutPage(SettingsPageContext& context) {
  return makeSettingsAboutPage(context.ports.about, context.icons);
}

SettingsFramedPage SettingsWindowPages::statisticsPage(SettingsPageContext& context) {
  return makeStatisticsPage(context.ports.statistics);
}

SettingsFramedPage SettingsWindowPages::transcriptHistoryPage(SettingsPageContext& context) {
  return makeTranscriptsPage(context.ports.transcripts);
}

SettingsFramedPage SettingsWindowPages::applicationsPage(SettingsPageContext& context) {
  return makeApplicationsPage(context.ports.applications, applicationSlots_);
}

}  // namespace kestrune
