#include "Kestrune/settings_window/WindowPageAdapter.h"

#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsContentHandlers.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Kestrune/settings_window/SettingsPageRouter.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"

namespace kestrune {

WindowPageAdapter::WindowPageAdapter(Services services)
    : services_(services),
      ports_{.source = *this,
             .requests = *this,
             .texts = services.texts,
             .mainQueue = services.mainQueue},
      relay_(services.mainQueue) {}

void WindowPageAdapter::followChanges() {
  relay_.follow(services_.windowStateChanged);
  relay_.follow(services_.coordinator.objectWillChange());
  relay_.follow(services_.settingsWillChange);
  relay_.followWillChange(services_.importRequests.pendingRequest);
}

std::vector<SettingsSection> WindowPageAdapter::visibleSections() const {
  return settingsVisibleSections();
}

SettingsSection WindowPageAdapter::selectedSection() const {
  return services_.section.selectedSection.get();
}

std::vector<SupplementalSettingsPage> WindowPageAdapter::supplementalPages() const {
  return services_.supplementalSettings.pages(services_.texts.locale().identifier);
}

std::string WindowPageAdapter::version() const {
  return services_.aboutActions.currentVersion();
}

AppIconIdentifier WindowPageAdapter::appIcon() const {
  return services_.preferences.appIconIdentifier.get();
}

SettingsPageRoute WindowPageAdapter::selectedPage() const {
  const auto& pending = services_.importRequests.pendingRequest.get();
  return SettingsPageRouting::route(services_.section.selectedSection.get(), selectedRemoteModel(),
                                    pending ? std::optional(pending->operationID) : std::nullopt,
                                    services_.supplementalSettings,
                                    services_.texts.locale().identifier);
}

std::optional<XiaomiRemoteModel> WindowPageAdapter::selectedRemoteModel() const {
  const auto profile = services_.profiles.selectedRemoteProfile();
  return profile ? std::optional(profile->model) : std::nullopt;
}

bool WindowPageAdapter::mappingPermissionAlertPresented() const {
  return services_.permissions.isMappingPermissionAlertPresented.get();
}

SettingsContentSize WindowPageAdapter::minimumContentSize() const {
  return services_.minimumContentSize;
}

void WindowPageAdapter::selectSection(const SettingsSection& section) {
  services_.section.selectedSection = section;
}

void WindowPageAdapter::contentAppeared() {
  services_.handlers.appeared();
}

void WindowPageAdapter::contentDisappeared() {
  services_.handlers.disappeared();
}

void WindowPageAdapter::consumePendingImport() {
  services_.handlers.consumePendingButtonProfileImportIfNeeded();
}

void WindowPageAdapter::permissionPromptOpenChosen() {
  services_.handlers.permissionPromptOpenChosen();
}

void WindowPageAdapter::permissionPromptCancelChosen() {
  services_.handlers.permissionPromptCancelChosen();
}

}  // namespace kestrune
