#include "Kestrune/settings_window/ApplicationsPageAdapter.h"

#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsApplicationInputLearning.h"
#include "Kestrune/settings_window/SettingsApplicationProfiles.h"
#include "Kestrune/settings_window/SettingsApplicationShortcutEditor.h"
#include "Kestrune/settings_window/SettingsApplicationTargetPicker.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsScrollRegionEditor.h"

namespace kestrune {

ApplicationsPageAdapter::ApplicationsPageAdapter(Services services)
    : services_(services),
      ports_{.source = *this,
             .requests = *this,
             .texts = services.texts,
             .renderingPolicy = services.renderingPolicy,
             .workspace = services.workspace,
             .mainQueue = services.mainQueue,
             .shortcutCapture = services.shortcutCapture},
      relay_(services.mainQueue) {}

void ApplicationsPageAdapter::followChanges() {
  relay_.follow(services_.windowStateChanged);
  relay_.follow(services_.settingsWillChange);
  relay_.follow(services_.storedProfiles.portableTransferPendingChanged);
}

// ---- ApplicationsPageSource ----

std::vector<CustomApplicationProfile> ApplicationsPageAdapter::profiles() const {
  return services_.storedProfiles.customApplicationProfiles.get();
}

std::optional<CustomApplicationProfile> ApplicationsPageAdapter::profile(
    const lumaro::Uuid& id) const {
  return services_.storedProfiles.customApplicationProfile(id);
}

std::optional<lumaro::Uuid> ApplicationsPageAdapter::shownProfileID() const {
  return services_.profiles.resolvedApplicationProfileID();
}

std::vector<ApplicationBindingRef> ApplicationsPageAdapter::bindings(
    const CustomApplicationProfile& profile) const {
  return services_.profiles.applicationBindings(profile);
}

bool ApplicationsPageAdapter::awaitsRemoval(const CustomApplicationProfile& profile) const {
  return services_.profiles.awaitsApplicationRemoval(profile);
}

std::optional<lumaro::Uuid> ApplicationsPageAdapter::shortcutCaptureProfileID() const {
  return services_.page.applicationShortcutCaptureProfileID.get();
}

std::optional<ShortcutCaptureFeedback> ApplicationsPageAdapter::shortcutCaptureFeedback() const {
  return services_.mapping.shortcutCaptureFeedback.get();
}

std::map<lumaro::Uuid, CustomApplicationLearningState> ApplicationsPageAdapter::learningStates()
    const {
  return services_.page.customApplicationLearningStates.get();
}

std::vector<std::string> ApplicationsPageAdapter::pendingVerification() const {
  return services_.inputLearning.pendingVerification();
}

std::map<lumaro::Uuid, int> ApplicationsPageAdapter::scrollRegionCountdowns() const {
  return services_.page.scrollRegionCountdowns.get();
}

std::map<lumaro::Uuid, std::string> ApplicationsPageAdapter::scrollRegionMessages() const {
  return services_.page.scrollRegionMessages.get();
}

ConfiguredButtonAction ApplicationsPageAdapter::mappingConfiguration(RemoteButton button,
                                                                     ButtonTrigger trigger) const {
  return services_.mappingEditor.mappingConfiguration(button, trigger);
}

// ---- ApplicationsPageRequests ----

void ApplicationsPageAdapter::selectProfile(const lumaro::Uuid& profileID) {
  services_.profiles.selectApplicationProfile(profileID);
}

void ApplicationsPageAdapter::addProfile() {
  services_.profiles.addApplicationProfile(services_.targetPicker);
}

void ApplicationsPageAdapter::chooseFocusOption(const lumaro::Uuid& profileID,
                                                CustomApplicationFocusStrategy strategy) {
  services_.profiles.chooseApplicationFocusOption(profileID, strategy);
}

void ApplicationsPageAdapter::useFocusShortcut(const lumaro::Uuid& profileID) {
  services_.profiles.useApplicationFocusShortcut(profileID);
}

void ApplicationsPageAdapter::leaveFocusShortcut(const lumaro::Uuid& profileID) {
  services_.profiles.leaveApplicationFocusShortcut(profileID);
}

void ApplicationsPageAdapter::testProfile(const CustomApplicationProfile& shown) {
  services_.profiles.testApplicationProfile(shown);
}

void ApplicationsPageAdapter::openBinding(const ApplicationBindingRef& binding) {
  services_.profiles.openApplicationBinding(binding);
}

void ApplicationsPageAdapter::requestRemoval(const CustomApplicationProfile& profile) {
  services_.profiles.requestApplicationRemoval(profile);
}

void ApplicationsPageAdapter::cancelRemoval() {
  services_.profiles.cancelApplicationRemoval();
}

void ApplicationsPageAdapter::removeProfile(const CustomApplicationProfile& profile) {
  services_.profiles.removeApplicationProfile(profile);
}

void ApplicationsPageAdapter::startShortcutRecording(const lumaro::Uuid& profileID) {
  services_.shortcutEditor.startApplicationShortcutRecording(profileID);
}

void ApplicationsPageAdapter::cancelShortcutRecording() {
  services_.shortcutEditor.cancelApplicationShortcutRecording();
}

void ApplicationsPageAdapter::clearShortcut(const CustomApplicationProfile& profile) {
  services_.shortcutEditor.clearApplicationShortcut(profile);
}

void ApplicationsPageAdapter::shortcutCaptured(const lumaro::Uuid& profileID,
                                               CustomKeyboardShortcut shortcut) {
  services_.shortcutEditor.applicationShortcutCaptured(profileID, shortcut);
}

void ApplicationsPageAdapter::shortcutCaptureFailed(const lumaro::Uuid& profileID,
                                                    ShortcutCaptureStartFailure failure) {
  services_.shortcutEditor.applicationShortcutCaptureFailed(profileID, failure);
}

void ApplicationsPageAdapter::recordInput(const lumaro::Uuid& profileID) {
  services_.inputLearning.recordCustomApplicationInput(profileID);
}

void ApplicationsPageAdapter::testInput(const CustomApplicationProfile& profile) {
  services_.inputLearning.testCustomApplicationInput(profile);
}

void ApplicationsPageAdapter::learnScrollRegion(const CustomApplicationProfile& profile) {
  services_.scrollRegionEditor.learnScrollRegion(profile);
}

void ApplicationsPageAdapter::testScrollRegion(const CustomApplicationProfile& profile,
                                               ScrollPageDirection direction) {
  services_.scrollRegionEditor.testScrollRegion(profile, direction);
}

void ApplicationsPageAdapter::resetScrollRegion(const CustomApplicationProfile& profile) {
  services_.scrollRegionEditor.resetScrollRegion(profile);
}

void ApplicationsPageAdapter::testScrollEdge(const CustomApplicationProfile& profile,
                                             ScrollEdge edge) {
  services_.scrollRegionEditor.testScrollEdge(profile, edge);
}

void ApplicationsPageAdapter::chooseTargetProfile(const ShortcutEditingTarget& target,
                                                  const lumaro::Uuid& profileID) {
  services_.targetPicker.chooseApplicationProfile(target, profileID);
}

void ApplicationsPageAdapter::addTargetApplication(const ShortcutEditingTarget& target) {
  services_.targetPicker.addApplication(target);
}

void ApplicationsPageAdapter::openApplicationConfiguration(const lumaro::Uuid& profileID) {
  services_.targetPicker.openApplicationConfiguration(profileID);
}

}  // namespace kestrune
