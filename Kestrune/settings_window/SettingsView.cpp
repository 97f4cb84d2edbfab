#include "Kestrune/settings_window/SettingsView.h"

#include <utility>

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsConfigurationFiles.h"
#include "Kestrune/settings_window/SettingsContentHandlers.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/WindowPageAdapter.h"

namespace kestrune {

namespace {

// The services with what the shell may leave out put in: the system's calendar and time zone,
// and the macro feature as its own catalog.
SettingsViewServices withDefaults(SettingsViewServices services) {
  if (!services.currentCalendar) {
    services.currentCalendar = [] { return lumaro::platform::Calendar::current(); };
  }
  if (services.hostTimeZoneIdentifier.empty()) {
    services.hostTimeZoneIdentifier = lumaro::platform::Calendar::hostTimeZoneIdentifier();
  }
  if (services.macroCatalog == nullptr) {
    services.macroCatalog = &services.macroFeature;
  }
  return services;
}

}  // namespace

SettingsView::SettingsView(SettingsViewServices services, SettingsViewOptions options)
    : services_(withDefaults(std::move(services))),
      minimumContentSize_(options.minimumContentSize),
      roles_(services_, services_.settings, options),
      adapters_(services_, services_.settings, roles_, stateChanged_, minimumContentSize_),
      ports_(adapters_.ports()) {
  roles_.relayChanges(stateChanged_, stateRelays_);
}

SettingsView::~SettingsView() = default;

std::vector<SettingsSection> SettingsView::visibleSections() const {
  return settingsVisibleSections();
}

SettingsPageRoute SettingsView::selectedPage() const {
  return adapters_.window->selectedPage();
}

std::string SettingsView::currentVersion() const {
  return roles_.aboutActions->currentVersion();
}

void SettingsView::appeared() {
  roles_.handlers->appeared();
}

void SettingsView::disappeared() {
  roles_.handlers->disappeared();
}

void SettingsView::refreshPermissionStates() {
  roles_.permissions->refresh();
}

void SettingsView::setCustomMappingEnabled(bool enabled) {
  roles_.hardwareMapping->setCustomMappingEnabled(enabled);
}

void SettingsView::loadGestureTimingDraft() {
  roles_.hardwareMapping->loadGestureTimingDraft();
}

void SettingsView::endMacMicrophoneShortcutCapture() {
  roles_.connection->endMacMicrophoneShortcutCapture();
}

void SettingsView::permissionPromptOpenChosen() {
  roles_.handlers->permissionPromptOpenChosen();
}

void SettingsView::permissionPromptCancelChosen() {
  roles_.handlers->permissionPromptCancelChosen();
}

void SettingsView::routePendingButtonProfileImportIfNeeded() {
  roles_.handlers->routePendingButtonProfileImportIfNeeded();
}

void SettingsView::consumePendingButtonProfileImportIfNeeded() {
  roles_.handlers->consumePendingButtonProfileImportIfNeeded();
}

void SettingsView::exportConfiguration() {
  roles_.configurationFiles->exportConfiguration();
}

void SettingsView::importConfiguration() {
  roles_.configurationFiles->importConfiguration();
}

void SettingsView::importConfiguration(const std::string& path) {
  roles_.configurationFiles->importConfiguration(path);
}

}  // namespace kestrune
