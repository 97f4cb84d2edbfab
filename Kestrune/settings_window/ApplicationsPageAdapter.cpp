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
#include "Kestrune/settings_window/SettingsView.h"

namespace kestrune {

ApplicationsPageAdapter::ApplicationsPageAdapter(SettingsView& view, SettingsStores settings)
    : view_(view),
      settings_(settings),
      ports_{.source = *this,
             .requests = *this,
             .texts = view.services().texts,
             .renderingPolicy = view.services().renderingPolicy,
             .workspace = view.services().workspace,
             .mainQueue = view.services().mainQueue,
             .shortcutCapture = view.services().shortcutCapture},
      relay_(view.services().mainQueue) {
  relay_.follow(view.stateChanged());
  relay_.follow(settings_.objectWillChange);
  relay_.follow(settings_.profiles().portableTransferPendingChanged);
}

// ---- ApplicationsPageSource ----

std::vector<CustomApplicationProfile> ApplicationsPageAdapter::profiles() const {
  return settings_.profiles().customApplicationProfiles.get();
}

std::optional<CustomApplicationProfile> ApplicationsPageAdapter::profile(
    const lumaro::Uuid& id) const {
  return settings_.profiles().customApplicationProfile(id);
}

std::optional<lumaro::Uuid> ApplicationsPageAdapter::shownProfileID() const {
  return SettingsApplicationProfiles(view_).resolvedApplicationProfileID();
}

std::vector<ApplicationBindingRef> ApplicationsPageAdapter::bindings(
    const CustomApplicationProfile& profile) const {
  return SettingsApplicationProfiles(view_).applicationBindings(profile);
}

bool ApplicationsPageAdapter::awaitsRemoval(const CustomApplicationProfile& profile) const {
  return SettingsApplicationProfiles(view_).awaitsApplicationRemoval(profile);
}

std::optional<lumaro::Uuid> ApplicationsPageAdapter::shortcutCaptureProfileID() const {
  return view_.applications().applicationShortcutCaptureProfileID.get();
}

std::optional<ShortcutCaptureFeedback> ApplicationsPageAdapter::shortcutCaptureFeedback() const {
  return view_.mapping().shortcutCaptureFeedback.get();
}

std::map<lumaro::Uuid, CustomApplicationLearningState> ApplicationsPageAdapter::learningStates()
    const {
  return view_.applications().customApplicationLearningStates.get();
}

std::vector<std::string> ApplicationsPageAdapter::pendingVerification() const {
  return view_.applicationInputLearning().pendingVerification();
}

std::map<lumaro::Uuid, int> ApplicationsPageAdapter::scrollRegionCountdowns() const {
  return view_.applications().scrollRegionCountdowns.get();
}

std::map<lumaro::Uuid, std::string> ApplicationsPageAdapter::scrollRegionMessages() const {
  return view_.applications().scrollRegionMessages.get();
}

ConfiguredButtonAction ApplicationsPageAdapter::mappingConfiguration(RemoteButton button,
                                                                     ButtonTrigger trigger) const {
  return view_.mappingEditor().mappingConfiguration(button, trigger);
}

// ---- ApplicationsPageRequests ----

void ApplicationsPageAdapter::selectProfile(const lumaro::Uuid& profileID) {
  SettingsApplicationProfiles(view_).selectApplicationProfile(profileID);
}

void ApplicationsPageAdapter::addProfile() {
  SettingsApplicationTargetPicker chooser(view_);
  SettingsApplicationProfiles(view_).addApplicationProfile(chooser);
}

void ApplicationsPageAdapter::chooseFocusOption(const lumaro::Uuid& profileID,
                                                CustomApplicationFocusStrategy strategy) {
  SettingsApplicationProfiles(view_).chooseApplicationFocusOption(profileID, strategy);
}

void ApplicationsPageAdapter::useFocusShortcut(const lumaro::Uuid& profileID) {
  SettingsApplicationProfiles(view_).useApplicationFocusShortcut(profileID);
}

void ApplicationsPageAdapter::leaveFocusShortcut(const lumaro::Uuid& profileID) {
  SettingsApplicationProfiles(view_).leaveApplicationFocusShortcut(profileID);
}

void ApplicationsPageAdapter::testProfile(const CustomApplicationProfile& shown) {
  SettingsApplicationProfiles(view_).testApplicationProfile(shown);
}

void ApplicationsPageAdapter::openBinding(const ApplicationBindingRef& binding) {
  SettingsApplicationProfiles(view_).openApplicationBinding(binding);
}

void ApplicationsPageAdapter::requestRemoval(const CustomApplicationProfile& profile) {
  SettingsApplicationProfiles(view_).requestApplicationRemoval(profile);
}

void ApplicationsPageAdapter::cancelRemoval() {
  SettingsApplicationProfiles(view_).cancelApplicationRemoval();
}

void ApplicationsPageAdapter::removeProfile(const CustomApplicationProfile& profile) {
  SettingsApplicationProfiles(view_).removeApplicationProfile(profile);
}

void ApplicationsPageAdapter::startShortcutRecording(const lumaro::Uuid& profileID) {
  SettingsApplicationShortcutEditor(view_).startApplicationShortcutRecording(profileID);
}

void ApplicationsPageAdapter::cancelShortcutRecording() {
  SettingsApplicationShortcutEditor(view_).cancelApplicationShortcutRecording();
}

void ApplicationsPageAdapter::clearShortcut(const CustomApplicationProfile& profile) {
  SettingsApplicationShortcutEditor(view_).clearApplicationShortcut(profile);
}

void ApplicationsPageAdapter::shortcutCaptured(const lumaro::Uuid& profileID,
                                               CustomKeyboardShortcut shortcut) {
  SettingsApplicationShortcutEditor(view_).applicationShortcutCaptured(profileID, shortcut);
}

void ApplicationsPageAdapter::shortcutCaptureFailed(const lumaro::Uuid& profileID,
                                                    ShortcutCaptureStartFailure failure) {
  SettingsApplicationShortcutEditor(view_).applicationShortcutCaptureFailed(profileID, failure);
}

void ApplicationsPageAdapter::recordInput(const lumaro::Uuid& profileID) {
  view_.applicationInputLearning().recordCustomApplicationInput(profileID);
}

void ApplicationsPageAdapter::testInput(const CustomApplicationProfile& profile) {
  view_.applicationInputLearning().testCustomApplicationInput(profile);
}

void ApplicationsPageAdapter::learnScrollRegion(const CustomApplicationProfile& profile) {
  view_.scrollRegionEditor().learnScrollRegion(profile);
}

void ApplicationsPageAdapter::testScrollRegion(const CustomApplicationProfile& profile,
                                               ScrollPageDirection direction) {
  view_.scrollRegionEditor().testScrollRegion(profile, direction);
}

void ApplicationsPageAdapter::resetScrollRegion(const CustomApplicationProfile& profile) {
  view_.scrollRegionEditor().resetScrollRegion(profile);
}

void ApplicationsPageAdapter::testScrollEdge(const CustomApplicationProfile& profile,
                                             ScrollEdge edge) {
  view_.scrollRegionEditor().testScrollEdge(profile, edge);
}

void ApplicationsPageAdapter::chooseTargetProfile(const ShortcutEditingTarget& target,
                                                  const lumaro::Uuid& profileID) {
  SettingsApplicationTargetPicker(view_).chooseApplicationProfile(target, profileID);
}

void ApplicationsPageAdapter::addTargetApplication(const ShortcutEditingTarget& target) {
  SettingsApplicationTargetPicker(view_).addApplication(target);
}

void ApplicationsPageAdapter::openApplicationConfiguration(const lumaro::Uuid& profileID) {
  SettingsApplicationTargetPicker(view_).openApplicationConfiguration(profileID);
}

}  // namespace kestrune
