#include "Kestrune/settings_window/SettingsContentHandlers.h"

#include <optional>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/LoginItemService.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/PrivateFeatureIntegration.h"
#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsMappingCoordinator.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"

namespace kestrune {

namespace {

bool isMapping(const SettingsSection& section) {
  return section == SettingsSection::mapping();
}

}  // namespace

SettingsContentHandlers::SettingsContentHandlers(Services services)
    : services_(services),
      handledSection_(services.section.selectedSection.get()),
      scope_(services.mainQueue) {}

SettingsContentHandlers::~SettingsContentHandlers() = default;

void SettingsContentHandlers::appeared() {
  const SettingsSection section = services_.section.selectedSection.get();
  handledSection_ = section;
  services_.navigation.currentSection = section;
  services_.navigation.visibleSections = settingsVisibleSections();
  services_.coordinator.noteMappingPageVisibility(isMapping(section));
  if (isMapping(section)) {
    services_.coordinator.noteMappingPageEntered();
  }
  services_.coordinator.refreshRemoteDeviceNamesForPage();
  services_.permissions.refresh();
  services_.loginItemService.refresh(true);
  releaseMacroBindingEditor();
  routePendingButtonProfileImportIfNeeded();
  observeWhileShown();
}

void SettingsContentHandlers::observeWhileShown() {
  whileShown_.clear();
  whileShown_.push_back(services_.section.selectedSection.onDidChange(
      [this](const SettingsSection& section) { sectionChanged(section); }));
  // A section chosen while the content appeared (by the Finder import) is a change like any.
  sectionChanged(services_.section.selectedSection.get());
  // A request published while the window was closed is taken now.
  whileShown_.push_back(services_.navigation.requestedSection.subscribe(
      [this](const std::optional<SettingsSection>& requested) {
        if (requested) {
          const SettingsSection section = *requested;
          services_.section.selectedSection = section;
          services_.navigation.requestedSection = std::nullopt;
        }
      }));
  whileShown_.push_back(services_.becameActive.connect([this] {
    services_.permissions.refresh();
    services_.loginItemService.refresh(true);
    services_.permissions.resumeCustomMappingIfGranted();
  }));
  // The hooks announce every assignment; only a change of the flag counts.
  whileShown_.push_back(
      services_.privateFeature.isFeatureVisible.onWillChange([this](const bool& visible) {
        if (visible == services_.privateFeature.isFeatureVisible.get() || visible) {
          return;
        }
        if (services_.section.selectedSection.get() == SettingsSection{"privateFeature"}) {
          services_.section.selectedSection = SettingsSection::about();
        }
      }));
  whileShown_.push_back(
      services_.macroFeature.isFeatureVisible.onWillChange([this](const bool& visible) {
        if (visible == services_.macroFeature.isFeatureVisible.get() || visible) {
          return;
        }
        const SettingsSection& section = services_.section.selectedSection.get();
        if (section == SettingsSection{"macros"} ||
            (section == SettingsSection{"buttonProfiles"} &&
             !services_.macroFeature.isButtonProfilesVisible.get())) {
          services_.section.selectedSection = SettingsSection::about();
        }
      }));
  // A request is routed a main-queue turn after it is published, once its publisher is done.
  whileShown_.push_back(services_.importRequests.pendingRequest.onDidChange(
      [this](const std::optional<ButtonProfileImportRequest>&) {
        scope_.post([this] { routePendingButtonProfileImportIfNeeded(); });
      }));
}

void SettingsContentHandlers::sectionChanged(const SettingsSection& section) {
  if (section == handledSection_) {
    return;
  }
  handledSection_ = section;
  services_.navigation.currentSection = section;
  services_.navigation.visibleSections = settingsVisibleSections();
  services_.coordinator.noteMappingPageVisibility(isMapping(section));
  if (services_.connection.isCapturingMacMicrophoneShortcut.get()) {
    services_.connection.endMacMicrophoneShortcutCapture();
  }
  if (!isMapping(section) && services_.mappingCoordinator.isButtonGestureLearningActive()) {
    services_.mappingCoordinator.cancelButtonGestureLearning("left_mapping_page");
  }
  if (isMapping(section)) {
    if (services_.section.preservesMappingContextOnNavigation.get()) {
      // The page that navigated here chose the remote and the binding shown.
      services_.section.preservesMappingContextOnNavigation = false;
    } else {
      services_.coordinator.noteMappingPageEntered();
    }
  }
  if (isMapping(section) || section == SettingsSection::connection()) {
    services_.coordinator.refreshRemoteDeviceNamesForPage();
  }
  if (section != SettingsSection{"macros"} && section != SettingsSection{"buttonProfiles"}) {
    releaseMacroBindingEditor();
  }
}

void SettingsContentHandlers::disappeared() {
  whileShown_.clear();
  services_.coordinator.noteMappingPageVisibility(false);
  services_.connection.endMacMicrophoneShortcutCapture();
  // The window outlives its closing: a recording left running would keep its tap.
  services_.bindingEditor.endShortcutCaptures();
  services_.mappingCoordinator.cancelButtonGestureLearning("settings_closed");
  releaseMacroBindingEditor();
}

void SettingsContentHandlers::releaseMacroBindingEditor() {
  services_.macroFeature.endBindingEditing();
}

void SettingsContentHandlers::permissionPromptOpenChosen() {
  services_.permissions.isMappingPermissionAlertPresented = false;
  services_.permissions.isWaitingForMappingPermissions = true;
  services_.section.selectedSection = SettingsSection::permissions();
  services_.coordinator.applyHIDSettings(true, true);
}

void SettingsContentHandlers::permissionPromptCancelChosen() {
  services_.permissions.isMappingPermissionAlertPresented = false;
  services_.preferences.customMappingEnabled = false;
  services_.coordinator.applyHIDSettings(true, true);
}

}  // namespace kestrune
