// The settings window's handlers: the content appearing and disappearing, the selected section
// changing, the application becoming active, the feature hooks hiding their pages, the
// permission prompt, and the Mac-microphone shortcut capture ending.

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
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"

namespace kestrune {

namespace {

bool isMapping(const SettingsSection& section) {
  return section == SettingsSection::mapping();
}

}  // namespace

void SettingsView::appeared() {
  const SettingsSection section = section_->selectedSection.get();
  handledSection_ = section;
  services_.navigation.currentSection = section;
  services_.navigation.visibleSections = visibleSections();
  services_.coordinator.window.noteMappingPageVisibility(isMapping(section));
  if (isMapping(section)) {
    services_.coordinator.window.noteMappingPageEntered();
  }
  services_.coordinator.window.refreshRemoteDeviceNamesForPage();
  refreshPermissionStates();
  services_.loginItemService.refresh(true);
  releaseMacroBindingEditor();
  routePendingButtonProfileImportIfNeeded();
  observeWhileShown();
}

void SettingsView::observeWhileShown() {
  whileShown_.clear();
  whileShown_.push_back(section_->selectedSection.onDidChange(
      [this](const SettingsSection& section) { sectionChanged(section); }));
  // A section chosen while the content appeared (by the Finder import) is a change like any.
  sectionChanged(section_->selectedSection.get());
  // A request published while the window was closed is taken now.
  whileShown_.push_back(services_.navigation.requestedSection.subscribe(
      [this](const std::optional<SettingsSection>& requested) {
        if (requested) {
          const SettingsSection section = *requested;
          section_->selectedSection = section;
          services_.navigation.requestedSection = std::nullopt;
        }
      }));
  whileShown_.push_back(services_.becameActive.connect([this] {
    refreshPermissionStates();
    services_.loginItemService.refresh(true);
    resumeCustomMappingIfPermissionsGranted();
  }));
  // The hooks announce every assignment; only a change of the flag counts.
  whileShown_.push_back(
      services_.privateFeature.isFeatureVisible.onWillChange([this](const bool& visible) {
        if (visible == services_.privateFeature.isFeatureVisible.get() || visible) {
          return;
        }
        if (section_->selectedSection.get() == SettingsSection{"privateFeature"}) {
          section_->selectedSection = SettingsSection::about();
        }
      }));
  whileShown_.push_back(
      services_.macroFeature.isFeatureVisible.onWillChange([this](const bool& visible) {
        if (visible == services_.macroFeature.isFeatureVisible.get() || visible) {
          return;
        }
        const SettingsSection& section = section_->selectedSection.get();
        if (section == SettingsSection{"macros"} ||
            (section == SettingsSection{"buttonProfiles"} &&
             !services_.macroFeature.isButtonProfilesVisible.get())) {
          section_->selectedSection = SettingsSection::about();
        }
      }));
  // A request is routed a main-queue turn after it is published, once its publisher is done.
  whileShown_.push_back(services_.importRequests.pendingRequest.onDidChange(
      [this](const std::optional<ButtonProfileImportRequest>&) {
        scope_.post([this] { routePendingButtonProfileImportIfNeeded(); });
      }));
}

void SettingsView::sectionChanged(const SettingsSection& section) {
  if (section == handledSection_) {
    return;
  }
  handledSection_ = section;
  services_.navigation.currentSection = section;
  services_.navigation.visibleSections = visibleSections();
  services_.coordinator.window.noteMappingPageVisibility(isMapping(section));
  if (connection_->isCapturingMacMicrophoneShortcut.get()) {
    endMacMicrophoneShortcutCapture();
  }
  if (!isMapping(section) && services_.coordinator.mapping.isButtonGestureLearningActive()) {
    services_.coordinator.mapping.cancelButtonGestureLearning("left_mapping_page");
  }
  if (isMapping(section)) {
    if (section_->preservesMappingContextOnNavigation.get()) {
      // The page that navigated here chose the remote and the binding shown.
      section_->preservesMappingContextOnNavigation = false;
    } else {
      services_.coordinator.window.noteMappingPageEntered();
    }
  }
  if (isMapping(section) || section == SettingsSection::connection()) {
    services_.coordinator.window.refreshRemoteDeviceNamesForPage();
  }
  if (section != SettingsSection{"macros"} && section != SettingsSection{"buttonProfiles"}) {
    releaseMacroBindingEditor();
  }
}

void SettingsView::disappeared() {
  whileShown_.clear();
  services_.coordinator.window.noteMappingPageVisibility(false);
  endMacMicrophoneShortcutCapture();
  // The window outlives its closing: a recording left running would keep its tap.
  bindingEditor_->endShortcutCaptures();
  services_.coordinator.mapping.cancelButtonGestureLearning("settings_closed");
  releaseMacroBindingEditor();
}

void SettingsView::releaseMacroBindingEditor() {
  services_.macroFeature.endBindingEditing();
}

void SettingsView::refreshPermissionStates() {
  permissions_->refresh();
}

void SettingsView::resumeCustomMappingIfPermissionsGranted() {
  permissions_->resumeCustomMappingIfGranted();
}

void SettingsView::endMacMicrophoneShortcutCapture() {
  connection_->endMacMicrophoneShortcutCapture();
}

void SettingsView::permissionPromptOpenChosen() {
  permissions_->isMappingPermissionAlertPresented = false;
  permissions_->isWaitingForMappingPermissions = true;
  section_->selectedSection = SettingsSection::permissions();
  services_.coordinator.window.applyHIDSettings(true, true);
}

void SettingsView::permissionPromptCancelChosen() {
  permissions_->isMappingPermissionAlertPresented = false;
  settings_.preferences().customMappingEnabled = false;
  services_.coordinator.window.applyHIDSettings(true, true);
}

}  // namespace kestrune
