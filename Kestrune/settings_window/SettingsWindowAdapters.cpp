#include "Kestrune/settings_window/SettingsWindowAdapters.h"

#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/AboutPageAdapter.h"
#include "Kestrune/settings_window/ApplicationsPageAdapter.h"
#include "Kestrune/settings_window/ConnectionPageAdapter.h"
#include "Kestrune/settings_window/MappingEditorAdapter.h"
#include "Kestrune/settings_window/MappingPageAdapter.h"
#include "Kestrune/settings_window/SettingsViewServices.h"
#include "Kestrune/settings_window/SettingsWindowRoles.h"
#include "Kestrune/settings_window/StatisticsPageAdapter.h"
#include "Kestrune/settings_window/TranscriptsPageAdapter.h"
#include "Kestrune/settings_window/WindowPageAdapter.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"

namespace kestrune {

namespace {

// What every family's adapter is made over.
struct Wiring {
  const SettingsViewServices& services;
  const SettingsStores& settings;
  SettingsWindowRoles& roles;
  lumaro::Signal<>& windowStateChanged;
  SettingsContentSize minimumContentSize;
};

std::unique_ptr<StatisticsPageAdapter> makeStatisticsAdapter(const Wiring& w) {
  return std::make_unique<StatisticsPageAdapter>(StatisticsPageAdapter::Services{
      .figures = *w.roles.statisticsFigures,
      .calendar = *w.roles.statisticsCalendar,
      .page = *w.roles.statistics,
      .texts = w.services.texts,
      .formats = w.services.transcriptHistory.formats,
      .mainQueue = w.services.mainQueue,
      .windowStateChanged = w.windowStateChanged,
      .settingsWillChange = w.settings.objectWillChange,
  });
}

std::unique_ptr<TranscriptsPageAdapter> makeTranscriptsAdapter(const Wiring& w) {
  return std::make_unique<TranscriptsPageAdapter>(TranscriptsPageAdapter::Services{
      .coordinator = w.services.coordinator.transcripts,
      .voiceAudio = w.settings.voiceAudio(),
      .texts = w.services.texts,
      .renderingPolicy = w.services.renderingPolicy,
      .transcriptHistory = w.services.transcriptHistory,
      .pasteboard = w.services.pasteboard,
      .mainQueue = w.services.mainQueue,
      .settingsWillChange = w.settings.objectWillChange,
  });
}

std::unique_ptr<AboutPageAdapter> makeAboutAdapter(const Wiring& w) {
  return std::make_unique<AboutPageAdapter>(AboutPageAdapter::Services{
      .actions = *w.roles.aboutActions,
      .configurationFiles = *w.roles.configurationFiles,
      .permissions = *w.roles.permissions,
      .page = *w.roles.about,
      .preferences = w.settings.preferences(),
      .onboarding = w.settings.onboarding(),
      .loginItemService = w.services.loginItemService,
      .macroFeature = w.services.macroFeature,
      .coordinator = w.services.coordinator.window,
      .texts = w.services.texts,
      .renderingPolicy = w.services.renderingPolicy,
      .mainQueue = w.services.mainQueue,
      .windowStateChanged = w.windowStateChanged,
      .settingsWillChange = w.settings.objectWillChange,
  });
}

std::unique_ptr<ApplicationsPageAdapter> makeApplicationsAdapter(const Wiring& w) {
  return std::make_unique<ApplicationsPageAdapter>(ApplicationsPageAdapter::Services{
      .profiles = *w.roles.applicationProfiles,
      .shortcutEditor = *w.roles.applicationShortcutEditor,
      .targetPicker = *w.roles.applicationTargetPicker,
      .inputLearning = *w.roles.inputLearning,
      .scrollRegionEditor = *w.roles.scrollRegionEditor,
      .mappingEditor = *w.roles.mappingEditor,
      .page = *w.roles.applications,
      .mapping = *w.roles.mapping,
      .storedProfiles = w.settings.profiles(),
      .texts = w.services.texts,
      .renderingPolicy = w.services.renderingPolicy,
      .workspace = w.services.workspace,
      .mainQueue = w.services.mainQueue,
      .shortcutCapture = w.services.shortcutCapture,
      .windowStateChanged = w.windowStateChanged,
      .settingsWillChange = w.settings.objectWillChange,
  });
}

std::unique_ptr<ConnectionPageAdapter> makeConnectionAdapter(const Wiring& w) {
  return std::make_unique<ConnectionPageAdapter>(ConnectionPageAdapter::Services{
      .coordinator = w.services.coordinator,
      .settings = w.settings,
      .page = *w.roles.connection,
      .texts = w.services.texts,
      .renderingPolicy = w.services.renderingPolicy,
      .mainQueue = w.services.mainQueue,
  });
}

std::unique_ptr<MappingEditorAdapter> makeMappingEditorAdapter(const Wiring& w) {
  return std::make_unique<MappingEditorAdapter>(MappingEditorAdapter::Services{
      .page = *w.roles.mapping,
      .editor = *w.roles.mappingEditor,
      .bindingEditor = *w.roles.bindingEditor,
      .voiceAudio = w.settings.voiceAudio(),
      .profiles = w.settings.profiles(),
      .macroFeature = w.services.macroFeature,
      .catalog = *w.services.macroCatalog,
      .workspace = w.services.workspace,
      .windowStateChanged = w.windowStateChanged,
      .settingsWillChange = w.settings.objectWillChange,
      .coordinator = w.services.coordinator.window,
      .mainQueue = w.services.mainQueue,
      .texts = w.services.texts,
      .renderingPolicy = w.services.renderingPolicy,
      .shortcutCapture = w.services.shortcutCapture,
      .notifications = w.services.notifications,
  });
}

std::unique_ptr<MappingPageAdapter> makeMappingAdapter(const Wiring& w) {
  return std::make_unique<MappingPageAdapter>(MappingPageAdapter::Services{
      .page = *w.roles.mapping,
      .editor = *w.roles.mappingEditor,
      .hardwareMapping = *w.roles.hardwareMapping,
      .chromecastMapping = *w.roles.chromecastMapping,
      .profiles = *w.roles.mappingProfiles,
      .settings = w.settings,
      .macroFeature = w.services.macroFeature,
      .coordinator = w.services.coordinator.mapping,
      .connection = w.services.coordinator.connection,
      .chromecast = w.services.coordinator.chromecast,
      .window = w.services.coordinator.window,
      .windowStateChanged = w.windowStateChanged,
      .mainQueue = w.services.mainQueue,
      .texts = w.services.texts,
      .renderingPolicy = w.services.renderingPolicy,
  });
}

std::unique_ptr<WindowPageAdapter> makeWindowAdapter(const Wiring& w) {
  return std::make_unique<WindowPageAdapter>(WindowPageAdapter::Services{
      .section = *w.roles.section,
      .permissions = *w.roles.permissions,
      .aboutActions = *w.roles.aboutActions,
      .handlers = *w.roles.handlers,
      .preferences = w.settings.preferences(),
      .profiles = w.settings.profiles(),
      .importRequests = w.services.importRequests,
      .coordinator = w.services.coordinator.window,
      .supplementalSettings = w.services.supplementalSettings,
      .texts = w.services.texts,
      .mainQueue = w.services.mainQueue,
      .windowStateChanged = w.windowStateChanged,
      .settingsWillChange = w.settings.objectWillChange,
      .minimumContentSize = w.minimumContentSize,
  });
}

}  // namespace

SettingsWindowAdapters::SettingsWindowAdapters(const SettingsViewServices& services,
                                               const SettingsStores& settings,
                                               SettingsWindowRoles& roles,
                                               lumaro::Signal<>& windowStateChanged,
                                               SettingsContentSize minimumContentSize) {
  const Wiring wiring{services, settings, roles, windowStateChanged, minimumContentSize};
  statistics = makeStatisticsAdapter(wiring);
  transcripts = makeTranscriptsAdapter(wiring);
  about = makeAboutAdapter(wiring);
  applications = makeApplicationsAdapter(wiring);
  connection = makeConnectionAdapter(wiring);
  mappingEditor = makeMappingEditorAdapter(wiring);
  mapping = makeMappingAdapter(wiring);
  window = makeWindowAdapter(wiring);
  followChangesInNoticeOrder();
}

SettingsWindowAdapters::~SettingsWindowAdapters() = default;

// Each family's relay queues its change as it hears an announcement, so the families hear of a
// change they share in the order they start to follow it: the pages first, then the window's
// frame, which may rebuild the page a change concerns once that page has read it.
void SettingsWindowAdapters::followChangesInNoticeOrder() {
  statistics->followChanges();
  transcripts->followChanges();
  about->followChanges();
  applications->followChanges();
  connection->followChanges();
  mappingEditor->followChanges();
  mapping->followChanges();
  window->followChanges();
}

SettingsWindowPorts SettingsWindowAdapters::ports() {
  return SettingsWindowPorts{.statistics = statistics->ports(),
                             .transcripts = transcripts->ports(),
                             .about = about->ports(),
                             .connection = connection->ports(),
                             .applications = applications->ports(),
                             .mappingEditor = mappingEditor->ports(),
                             .mapping = mapping->ports(),
                             .window = window->ports()};
}

}  // namespace kestrune
