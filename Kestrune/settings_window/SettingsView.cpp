#include "Kestrune/settings_window/SettingsView.h"

#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings_window/AboutPageAdapter.h"
#include "Kestrune/settings_window/ApplicationsPageAdapter.h"
#include "Kestrune/settings_window/ConnectionPageAdapter.h"
#include "Kestrune/settings_window/MappingEditorAdapter.h"
#include "Kestrune/settings_window/MappingPageAdapter.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsApplicationInputLearning.h"
#include "Kestrune/settings_window/SettingsChromecastMapping.h"
#include "Kestrune/settings_window/SettingsConfigurationFiles.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsMappingProfiles.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsScrollRegionEditor.h"
#include "Kestrune/settings_window/SettingsStatisticsCalendar.h"
#include "Kestrune/settings_window/SettingsStatisticsFigures.h"
#include "Kestrune/settings_window/StatisticsPageAdapter.h"
#include "Kestrune/settings_window/TranscriptsPageAdapter.h"
#include "Kestrune/settings_window/WindowPageAdapter.h"
#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

SettingsView::SettingsView(SettingsViewServices services, SettingsViewOptions options)
    : services_(std::move(services)),
      settings_(services_.settings),
      minimumContentSize_(options.minimumContentSize),
      section_(std::make_unique<SettingsSectionState>(
          options.initialSection.value_or(SettingsSection::mapping()))),
      mapping_(std::make_unique<SettingsMappingPage>(
          options, settings_.profiles().selectedRemoteProfileID.get(), services_.random)),
      connection_(std::make_unique<SettingsConnectionPage>(services_.coordinator.audio)),
      applications_(std::make_unique<SettingsApplicationsPage>()),
      statistics_(std::make_unique<SettingsStatisticsPage>()),
      about_(std::make_unique<SettingsAboutPage>()),
      permissions_(std::make_unique<SettingsPermissions>(services_.coordinator.window,
                                                         services_.permissions)),
      mappingEditor_(std::make_unique<SettingsMappingEditor>(SettingsMappingEditor::Services{
          .page = *mapping_,
          .applications = *applications_,
          .profiles = profiles(),
          .interaction = settings_.interaction(),
          .macroFeature = services_.macroFeature,
          .catalog = services_.macroCatalog ? *services_.macroCatalog : services_.macroFeature,
          .texts = services_.texts,
          .random = services_.random,
      })),
      hardwareMapping_(std::make_unique<SettingsHardwareMapping>(SettingsHardwareMapping::Services{
          .page = *mapping_,
          .editor = *mappingEditor_,
          .applications = *applications_,
          .permissions = *permissions_,
          .settings = settings_,
          .coordinator = services_.coordinator.mapping,
          .windowCoordinator = services_.coordinator.window,
          .mainQueue = services_.mainQueue,
          .texts = services_.texts,
          .random = services_.random,
      })),
      aboutActions_(std::make_unique<SettingsAboutActions>(SettingsAboutActions::Services{
          .coordinator = services_.coordinator.window,
          .settings = settings_,
          .loginItemService = services_.loginItemService,
          .localization = services_.texts,
          .entryPoints = services_.entryPoints,
          .permissions = *permissions_,
          .workspace = services_.workspace,
          .pasteboard = services_.pasteboard,
          .bundle = services_.bundle,
          .logURL = services_.logURL,
      })),
      bindingEditor_(
          std::make_unique<SettingsMappingBindingEditor>(SettingsMappingBindingEditor::Services{
              .page = *mapping_,
              .editor = *mappingEditor_,
              .applications = *applications_,
              .section = *section_,
              .mainQueue = services_.mainQueue,
              .random = services_.random,
              .accessibility = services_.accessibility,
          })),
      configurationFiles_(
          std::make_unique<SettingsConfigurationFiles>(SettingsConfigurationFiles::Services{
              .page = *about_,
              .coordinator = services_.coordinator.window,
              .settings = settings_,
              .macroFeature = services_.macroFeature,
              .bundle = services_.bundle,
              .texts = services_.texts,
              .entryPoints = services_.entryPoints,
              .alerts = services_.alerts,
              .fileWriter = services_.fileWriter,
          })),
      statisticsAdapter_(std::make_unique<StatisticsPageAdapter>(*this, settings_)),
      transcriptsAdapter_(std::make_unique<TranscriptsPageAdapter>(services_, settings_)),
      aboutAdapter_(std::make_unique<AboutPageAdapter>(*this, settings_)),
      applicationsAdapter_(std::make_unique<ApplicationsPageAdapter>(*this, settings_)),
      connectionAdapter_(std::make_unique<ConnectionPageAdapter>(ConnectionPageAdapter::Services{
          .coordinator = services_.coordinator,
          .settings = settings_,
          .page = *connection_,
          .texts = services_.texts,
          .renderingPolicy = services_.renderingPolicy,
          .mainQueue = services_.mainQueue,
      })),
      ports_{.statistics = statisticsAdapter_->ports(),
             .transcripts = transcriptsAdapter_->ports(),
             .about = aboutAdapter_->ports(),
             .connection = connectionAdapter_->ports(),
             .applications = applicationsAdapter_->ports()},
      handledSection_(section_->selectedSection.get()) {
  if (!services_.currentCalendar) {
    services_.currentCalendar = [] { return lumaro::platform::Calendar::current(); };
  }
  if (services_.hostTimeZoneIdentifier.empty()) {
    services_.hostTimeZoneIdentifier = lumaro::platform::Calendar::hostTimeZoneIdentifier();
  }
  statisticsFigures_ =
      std::make_unique<SettingsStatisticsFigures>(SettingsStatisticsFigures::Services{
          .settings = settings_,
          .texts = services_.texts,
          .formats = services_.transcriptHistory.formats,
          .clock = services_.mainQueue.clock(),
          .currentCalendar = services_.currentCalendar,
          .mappingEditor = *mappingEditor_,
      });
  statisticsCalendar_ =
      std::make_unique<SettingsStatisticsCalendar>(SettingsStatisticsCalendar::Services{
          .coordinator = services_.coordinator.transcripts,
          .settings = settings_,
          .texts = services_.texts,
          .formats = services_.transcriptHistory.formats,
          .mainQueue = services_.mainQueue,
          .calendar = kestrune::statisticsCalendar(services_.hostTimeZoneIdentifier),
          .hostTimeZoneIdentifier = services_.hostTimeZoneIdentifier,
          .section = *section_,
          .page = *statistics_,
      });
  chromecastMapping_ =
      std::make_unique<SettingsChromecastMapping>(SettingsChromecastMapping::Services{
          .page = *mapping_,
          .editor = *mappingEditor_,
          .hardwareMapping = *hardwareMapping_,
          .preferences = settings_.preferences(),
          .texts = services_.texts,
      });
  const SettingsApplicationDesktop* desktop =
      services_.applicationDesktop ? &*services_.applicationDesktop : nullptr;
  inputLearning_ = std::make_unique<SettingsApplicationInputLearning>(
      SettingsApplicationInputLearning::Services{.applications = *applications_,
                                                 .profiles = profiles(),
                                                 .coordinator = services_.coordinator.window,
                                                 .mainQueue = services_.mainQueue,
                                                 .desktop = desktop});
  scrollRegionEditor_ = std::make_unique<SettingsScrollRegionEditor>(
      SettingsScrollRegionEditor::Services{.applications = *applications_,
                                           .profiles = profiles(),
                                           .coordinator = services_.coordinator.window,
                                           .mainQueue = services_.mainQueue,
                                           .desktop = desktop});

  mappingProfiles_ = std::make_unique<SettingsMappingProfiles>(SettingsMappingProfiles::Services{
      .page = *mapping_,
      .editor = *mappingEditor_,
      .settings = settings_,
      .macroFeature = services_.macroFeature,
      .catalog = services_.macroCatalog ? *services_.macroCatalog : services_.macroFeature,
      .texts = services_.texts,
      .mainQueue = services_.mainQueue,
      .random = services_.random,
      .notices = services_.notices,
  });
  mappingEditorAdapter_ = std::make_unique<MappingEditorAdapter>(MappingEditorAdapter::Services{
      .page = *mapping_,
      .editor = *mappingEditor_,
      .bindingEditor = *bindingEditor_,
      .settings = settings_,
      .macroFeature = services_.macroFeature,
      .catalog = services_.macroCatalog ? *services_.macroCatalog : services_.macroFeature,
      .workspace = services_.workspace,
      .stateChanged = stateChanged_,
      .coordinator = services_.coordinator.window,
      .mainQueue = services_.mainQueue,
      .texts = services_.texts,
      .renderingPolicy = services_.renderingPolicy,
      .shortcutCapture = services_.shortcutCapture,
      .notifications = services_.notifications,
  });
  ports_.mappingEditor = &mappingEditorAdapter_->ports();
  statisticsCalendar_->relayChanges(stateChanged_, stateRelays_);
  section_->relayChanges(stateChanged_, stateRelays_);
  mapping_->relayChanges(stateChanged_, stateRelays_);
  connection_->relayChanges(stateChanged_, stateRelays_);
  applications_->relayChanges(stateChanged_, stateRelays_);
  statistics_->relayChanges(stateChanged_, stateRelays_);
  about_->relayChanges(stateChanged_, stateRelays_);
  permissions_->relayChanges(stateChanged_, stateRelays_);
  mappingPageAdapter_ = std::make_unique<MappingPageAdapter>(MappingPageAdapter::Services{
      .page = *mapping_,
      .editor = *mappingEditor_,
      .hardwareMapping = *hardwareMapping_,
      .chromecastMapping = *chromecastMapping_,
      .profiles = *mappingProfiles_,
      .settings = settings_,
      .macroFeature = services_.macroFeature,
      .coordinator = services_.coordinator.mapping,
      .connection = services_.coordinator.connection,
      .chromecast = services_.coordinator.chromecast,
      .window = services_.coordinator.window,
      .windowStateChanged = stateChanged_,
      .mainQueue = services_.mainQueue,
      .texts = services_.texts,
      .renderingPolicy = services_.renderingPolicy,
  });
  ports_.mapping = &mappingPageAdapter_->ports();
  windowAdapter_ = std::make_unique<WindowPageAdapter>(*this, settings_);
  ports_.window = &windowAdapter_->ports();
}

SettingsView::~SettingsView() {
  scope_.end();
  whileShown_.clear();
}

void SettingsView::setCustomMappingEnabled(bool enabled) {
  hardwareMapping_->setCustomMappingEnabled(enabled);
}

void SettingsView::loadGestureTimingDraft() {
  hardwareMapping_->loadGestureTimingDraft();
}

std::vector<SettingsSection> SettingsView::visibleSections() const {
  return settingsVisibleSections();
}

SettingsPageRoute SettingsView::selectedPage() const {
  const auto profile = settings_.profiles().selectedRemoteProfile();
  const auto& pending = services_.importRequests.pendingRequest.get();
  return SettingsPageRouting::route(
      section_->selectedSection.get(), profile ? std::optional(profile->model) : std::nullopt,
      pending ? std::optional(pending->operationID) : std::nullopt, services_.supplementalSettings,
      services_.texts.locale().identifier);
}

std::string SettingsView::currentVersion() const {
  return aboutActions_->currentVersion();
}

void SettingsView::exportConfiguration() {
  configurationFiles_->exportConfiguration();
}

void SettingsView::importConfiguration() {
  configurationFiles_->importConfiguration();
}

void SettingsView::importConfiguration(const std::string& path) {
  configurationFiles_->importConfiguration(path);
}

ProfileBindingStore& SettingsView::profiles() const {
  return settings_.profiles();
}

}  // namespace kestrune
