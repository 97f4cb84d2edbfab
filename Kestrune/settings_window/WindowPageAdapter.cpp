#include "Kestrune/settings_window/WindowPageAdapter.h"

#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"

namespace kestrune {

WindowPageAdapter::WindowPageAdapter(SettingsView& view, SettingsStores settings)
    : view_(view),
      settings_(settings),
      ports_{.source = *this,
             .requests = *this,
             .texts = view.services().texts,
             .mainQueue = view.services().mainQueue},
      relay_(view.services().mainQueue) {
  const SettingsViewServices& services = view.services();
  relay_.follow(view.stateChanged());
  relay_.follow(services.coordinator.window.objectWillChange());
  relay_.follow(settings_.objectWillChange);
  pendingRequest_ = services.importRequests.pendingRequest.onWillChange(
      [this](const auto&) { relay_.schedule(); });
}

std::vector<SettingsSection> WindowPageAdapter::visibleSections() const {
  return view_.visibleSections();
}

SettingsSection WindowPageAdapter::selectedSection() const {
  return view_.navigation().selectedSection.get();
}

std::vector<SupplementalSettingsPage> WindowPageAdapter::supplementalPages() const {
  const SettingsViewServices& services = view_.services();
  return services.supplementalSettings.pages(services.texts.locale().identifier);
}

std::string WindowPageAdapter::version() const {
  return view_.currentVersion();
}

AppIconIdentifier WindowPageAdapter::appIcon() const {
  return settings_.preferences().appIconIdentifier.get();
}

SettingsPageRoute WindowPageAdapter::selectedPage() const {
  return view_.selectedPage();
}

std::optional<XiaomiRemoteModel> WindowPageAdapter::selectedRemoteModel() const {
  const auto profile = settings_.profiles().selectedRemoteProfile();
  return profile ? std::optional(profile->model) : std::nullopt;
}

bool WindowPageAdapter::mappingPermissionAlertPresented() const {
  return view_.permissions().isMappingPermissionAlertPresented.get();
}

SettingsContentSize WindowPageAdapter::minimumContentSize() const {
  return view_.minimumContentSize();
}

void WindowPageAdapter::selectSection(const SettingsSection& section) {
  view_.navigation().selectedSection = section;
}

void WindowPageAdapter::contentAppeared() {
  view_.appeared();
}

void WindowPageAdapter::contentDisappeared() {
  view_.disappeared();
}

void WindowPageAdapter::consumePendingImport() {
  view_.consumePendingButtonProfileImportIfNeeded();
}

void WindowPageAdapter::permissionPromptOpenChosen() {
  view_.permissionPromptOpenChosen();
}

void WindowPageAdapter::permissionPromptCancelChosen() {
  view_.permissionPromptCancelChosen();
}

}  // namespace kestrune
