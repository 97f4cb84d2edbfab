#include "Kestrune/settings_window/SettingsWindowRoles.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsApplicationInputLearning.h"
#include "Kestrune/settings_window/SettingsApplicationProfiles.h"
#include "Kestrune/settings_window/SettingsApplicationShortcutEditor.h"
#include "Kestrune/settings_window/SettingsApplicationTargetPicker.h"
#include "Kestrune/settings_window/SettingsChromecastMapping.h"
#include "Kestrune/settings_window/SettingsConfigurationFiles.h"
#include "Kestrune/settings_window/SettingsContentHandlers.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsMappingProfiles.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsScrollRegionEditor.h"
#include "Kestrune/settings_window/SettingsStatisticsCalendar.h"
#include "Kestrune/settings_window/SettingsStatisticsFigures.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"
#include "Kestrune/settings_window/SettingsViewServices.h"

namespace kestrune {

SettingsWindowRoles::SettingsWindowRoles(const SettingsViewServices& services,
                                         const SettingsStores& settings,
                                         const SettingsViewOptions& options) {
  makePageStates(services, settings, options);
  makeMappingRoles(services, settings);
  makeAboutRoles(services, settings);
  makeStatisticsRoles(services, settings);
  makeApplicationRoles(services, settings);
  makeHandlers(services, settings);
}

SettingsWindowRoles::~SettingsWindowRoles() = default;

void SettingsWindowRoles::relayChanges(const lumaro::Signal<>& changed,
                                       std::vector<lumaro::Subscription>& into) const {
  statisticsCalendar->relayChanges(changed, into);
  section->relayChanges(changed, into);
  mapping->relayChanges(changed, into);
  connection->relayChanges(changed, into);
  applications->relayChanges(changed, into);
  statistics->relayChanges(changed, into);
  about->relayChanges(changed, into);
  permissions->relayChanges(changed, into);
}

void SettingsWindowRoles::makePageStates(const SettingsViewServices& services,
                                         const SettingsStores& settings,
                                         const SettingsViewOptions& options) {
  section = std::make_unique<SettingsSectionState>(
      options.initialSection.value_or(SettingsSection::mapping()));
  mapping = std::make_unique<SettingsMappingPage>(
      options, settings.profiles().selectedRemoteProfileID.get(), services.random);
  connection = std::make_unique<SettingsConnectionPage>(services.coordinator.audio);
  applications = std::make_unique<SettingsApplicationsPage>();
  statistics = std::make_unique<SettingsStatisticsPage>();
  about = std::make_unique<SettingsAboutPage>();
  permissions =
      std::make_unique<SettingsPermissions>(services.coordinator.window, services.permissions);
}

void SettingsWindowRoles::makeMappingRoles(const SettingsViewServices& services,
                                           const SettingsStores& settings) {
  mappingEditor = std::make_unique<SettingsMappingEditor>(SettingsMappingEditor::Services{
      .page = *mapping,
      .applications = *applications,
      .profiles = settings.profiles(),
      .interaction = settings.interaction(),
      .macroFeature = services.macroFeature,
      .catalog = *services.macroCatalog,
      .texts = services.texts,
      .random = services.random,
  });
  hardwareMapping = std::make_unique<SettingsHardwareMapping>(SettingsHardwareMapping::Services{
      .page = *mapping,
      .editor = *mappingEditor,
      .applications = *applications,
      .permissions = *permissions,
      .settings = settings,
      .coordinator = services.coordinator.mapping,
      .windowCoordinator = services.coordinator.window,
      .mainQueue = services.mainQueue,
      .texts = services.texts,
      .random = services.random,
  });
  bindingEditor =
      std::make_unique<SettingsMappingBindingEditor>(SettingsMappingBindingEditor::Services{
          .page = *mapping,
          .editor = *mappingEditor,
          .applications = *applications,
          .section = *section,
          .mainQueue = services.mainQueue,
          .random = services.random,
          .accessibility = services.accessibility,
      });
  chromecastMapping =
      std::make_unique<SettingsChromecastMapping>(SettingsChromecastMapping::Services{
          .page = *mapping,
          .editor = *mappingEditor,
          .hardwareMapping = *hardwareMapping,
          .preferences = settings.preferences(),
          .texts = services.texts,
      });
  mappingProfiles = std::make_unique<SettingsMappingProfiles>(SettingsMappingProfiles::Services{
      .page = *mapping,
      .editor = *mappingEditor,
      .profiles = settings.profiles(),
      .settingsWillChange = settings.objectWillChange,
      .macroFeature = services.macroFeature,
      .catalog = *services.macroCatalog,
      .texts = services.texts,
      .mainQueue = services.mainQueue,
      .random = services.random,
      .notices = services.notices,
  });
}

void SettingsWindowRoles::makeAboutRoles(const SettingsViewServices& services,
                                         const SettingsStores& settings) {
  aboutActions = std::make_unique<SettingsAboutActions>(SettingsAboutActions::Services{
      .coordinator = services.coordinator.window,
      .preferences = settings.preferences(),
      .onboarding = settings.onboarding(),
      .loginItemService = services.loginItemService,
      .localization = services.texts,
      .entryPoints = services.entryPoints,
      .permissions = *permissions,
      .workspace = services.workspace,
      .pasteboard = services.pasteboard,
      .bundle = services.bundle,
      .logURL = services.logURL,
  });
  configurationFiles =
      std::make_unique<SettingsConfigurationFiles>(SettingsConfigurationFiles::Services{
          .page = *about,
          .coordinator = services.coordinator.window,
          .configuration = settings.configuration(),
          .preferences = settings.preferences(),
          .macroFeature = services.macroFeature,
          .bundle = services.bundle,
          .texts = services.texts,
          .entryPoints = services.entryPoints,
          .alerts = services.alerts,
          .fileWriter = services.fileWriter,
      });
}

void SettingsWindowRoles::makeStatisticsRoles(const SettingsViewServices& services,
                                              const SettingsStores& settings) {
  statisticsFigures =
      std::make_unique<SettingsStatisticsFigures>(SettingsStatisticsFigures::Services{
          .usage = settings.usage(),
          .profiles = settings.profiles(),
          .texts = services.texts,
          .formats = services.transcriptHistory.formats,
          .clock = services.mainQueue.clock(),
          .currentCalendar = services.currentCalendar,
          .mappingEditor = *mappingEditor,
      });
  statisticsCalendar =
      std::make_unique<SettingsStatisticsCalendar>(SettingsStatisticsCalendar::Services{
          .coordinator = services.coordinator.transcripts,
          .usage = settings.usage(),
          .texts = services.texts,
          .formats = services.transcriptHistory.formats,
          .mainQueue = services.mainQueue,
          .calendar = kestrune::statisticsCalendar(services.hostTimeZoneIdentifier),
          .hostTimeZoneIdentifier = services.hostTimeZoneIdentifier,
          .section = *section,
          .page = *statistics,
      });
}

void SettingsWindowRoles::makeApplicationRoles(const SettingsViewServices& services,
                                               const SettingsStores& settings) {
  const SettingsApplicationDesktop* desktop =
      services.applicationDesktop ? &*services.applicationDesktop : nullptr;
  inputLearning = std::make_unique<SettingsApplicationInputLearning>(
      SettingsApplicationInputLearning::Services{.applications = *applications,
                                                 .profiles = settings.profiles(),
                                                 .coordinator = services.coordinator.window,
                                                 .mainQueue = services.mainQueue,
                                                 .desktop = desktop});
  scrollRegionEditor = std::make_unique<SettingsScrollRegionEditor>(
      SettingsScrollRegionEditor::Services{.applications = *applications,
                                           .profiles = settings.profiles(),
                                           .coordinator = services.coordinator.window,
                                           .mainQueue = services.mainQueue,
                                           .desktop = desktop});
  applicationProfiles =
      std::make_unique<SettingsApplicationProfiles>(SettingsApplicationProfiles::Services{
          .applications = *applications,
          .section = *section,
          .mapping = *mapping,
          .editor = *mappingEditor,
          .profiles = settings.profiles(),
          .injector = services.keyboardInjector,
      });
  applicationShortcutEditor = std::make_unique<SettingsApplicationShortcutEditor>(
      SettingsApplicationShortcutEditor::Services{.applications = *applications,
                                                  .mapping = *mapping,
                                                  .profiles = settings.profiles(),
                                                  .accessibility = services.accessibility});
  applicationTargetPicker =
      std::make_unique<SettingsApplicationTargetPicker>(SettingsApplicationTargetPicker::Services{
          .editor = *mappingEditor,
          .applications = *applications,
          .section = *section,
          .profiles = settings.profiles(),
          .texts = services.texts,
          .workspace = services.workspace,
          .alerts = &services.alerts,
          .random = services.random,
          .applicationFolders = services.applicationFolders,
      });
}

void SettingsWindowRoles::makeHandlers(const SettingsViewServices& services,
                                       const SettingsStores& settings) {
  handlers = std::make_unique<SettingsContentHandlers>(SettingsContentHandlers::Services{
      .section = *section,
      .connection = *connection,
      .permissions = *permissions,
      .bindingEditor = *bindingEditor,
      .about = *about,
      .configurationFiles = *configurationFiles,
      .coordinator = services.coordinator.window,
      .mappingCoordinator = services.coordinator.mapping,
      .preferences = settings.preferences(),
      .loginItemService = services.loginItemService,
      .macroFeature = services.macroFeature,
      .privateFeature = services.privateFeature,
      .importRequests = services.importRequests,
      .navigation = services.navigation,
      .becameActive = services.becameActive,
      .mainQueue = services.mainQueue,
  });
}

}  // namespace kestrune
