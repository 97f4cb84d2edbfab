#include "Kestrune/settings_window/MappingEditorAdapter.h"

#include <variant>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/remote_buttons/InstalledApplications.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/settings/MacroFeatureCatalog.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"

namespace kestrune {

MappingEditorAdapter::MappingEditorAdapter(Services services)
    : services_(services),
      ports_{.source = *this,
             .requests = *this,
             .texts = services_.texts,
             .renderingPolicy = services_.renderingPolicy,
             .mainQueue = services_.mainQueue,
             .shortcutCapture = services_.shortcutCapture,
             .notifications = services_.notifications} {}

void MappingEditorAdapter::followChanges() {
  relay_.follow(services_.windowStateChanged);
  relay_.follow(services_.settingsWillChange);
  relay_.follow(services_.coordinator.objectWillChange());
  relay_.followDidChange(services_.macroFeature.isFeatureVisible);
}

MappingEditorAdapter::~MappingEditorAdapter() = default;

// ---- The source ----

MappingActionFilter MappingEditorAdapter::mappingActionFilter() const {
  return services_.page.mappingActionFilter.get();
}

bool MappingEditorAdapter::macroFeatureVisible() const {
  return services_.macroFeature.isFeatureVisible.get();
}

bool MappingEditorAdapter::continuousRecordingExperimentEnabled() const {
  return services_.voiceAudio.experimentalContinuousRecordingEnabled.get();
}

std::set<std::string> MappingEditorAdapter::installedApplications() const {
  return installedBundleIdentifiers(services_.workspace);
}

bool MappingEditorAdapter::isProfileEdited() const {
  return services_.page.editingMappingProfileID.get().has_value();
}

ConfiguredButtonAction MappingEditorAdapter::mappingConfiguration(
    const ShortcutEditingTarget& target) const {
  return services_.editor.mappingConfiguration(target.button, target.trigger);
}

bool MappingEditorAdapter::isExplicitlyDisabled(const ShortcutEditingTarget& target) const {
  const auto display = services_.editor.mappingDisplayConfiguration(target.button, target.trigger);
  const auto* own = std::get_if<ExplicitMappingValue<MappingBindingDisplay>>(&display);
  return own && own->value.configured && own->value.configured->action == ButtonAction::disabled;
}

bool MappingEditorAdapter::canWriteMappingBinding(const ShortcutEditingTarget& target) const {
  return services_.editor.canWriteMappingBinding(target.button, target.trigger);
}

std::string MappingEditorAdapter::actionSummary(const ConfiguredButtonAction& configured) const {
  return services_.editor.actionSummary(configured);
}

std::optional<ShortcutEditingTarget> MappingEditorAdapter::shortcutCaptureTarget() const {
  return services_.page.shortcutCaptureTarget.get();
}

std::optional<ShortcutCaptureFeedback> MappingEditorAdapter::shortcutCaptureFeedback() const {
  return services_.page.shortcutCaptureFeedback.get();
}

lumaro::Uuid MappingEditorAdapter::shortcutEditorNavigationID() const {
  return services_.page.shortcutEditorNavigationID.get();
}

bool MappingEditorAdapter::initialShortcutPickerShowsKeyboard() const {
  return services_.page.initialShortcutPickerShowsKeyboard;
}

std::vector<ButtonLibraryAction> MappingEditorAdapter::macroLibrary() const {
  return services_.catalog.macroLibrary();
}

std::string MappingEditorAdapter::macroSearch() const {
  return services_.page.mappingMacroSearch.get();
}

bool MappingEditorAdapter::canWriteMappingHold(RemoteButton button) const {
  return services_.editor.canWriteMappingHold(button);
}

RemoteButtonInteractionSnapshot MappingEditorAdapter::mappingHoldSnapshot(
    RemoteButton button) const {
  return services_.editor.mappingHoldSnapshot(button);
}

std::string MappingEditorAdapter::mappingHoldActionSummary(RemoteButton button,
                                                           ButtonTrigger trigger) const {
  return services_.editor.mappingHoldActionSummary(button, trigger);
}

bool MappingEditorAdapter::allowsRapidPress(RemoteButton button) const {
  const auto& flags = services_.profiles.buttonRapidPressEnabled.get();
  const auto found = flags.find(button);
  return found != flags.end() && found->second;
}

MappingSaveStatus MappingEditorAdapter::mappingSaveStatus(
    RemoteButton button, const std::optional<ButtonTrigger>& trigger, bool holdOnly) const {
  return services_.editor.mappingSaveStatus(button, trigger, holdOnly);
}

// ---- The requests ----

void MappingEditorAdapter::selectMappingFilter(MappingActionFilter filter) {
  services_.bindingEditor.selectMappingFilter(filter);
}

void MappingEditorAdapter::openCustomShortcutsFromBasicKeys() {
  services_.bindingEditor.openCustomShortcutsFromBasicKeys();
}

void MappingEditorAdapter::openApplicationsPage() {
  services_.bindingEditor.openApplicationsPage();
}

void MappingEditorAdapter::selectMappingAction(const ShortcutEditingTarget& target,
                                               ButtonAction action) {
  services_.bindingEditor.selectMappingAction(target, action);
}

void MappingEditorAdapter::setMappingBindingDisabled(const ShortcutEditingTarget& target,
                                                     bool disabled) {
  services_.bindingEditor.setMappingBindingDisabled(target, disabled);
}

void MappingEditorAdapter::startShortcutRecording(const ShortcutEditingTarget& target) {
  services_.bindingEditor.startShortcutRecording(target);
}

void MappingEditorAdapter::cancelShortcutRecording() {
  services_.bindingEditor.cancelShortcutRecording();
}

void MappingEditorAdapter::clearShortcut(const ShortcutEditingTarget& target) {
  services_.bindingEditor.clearShortcut(target);
}

void MappingEditorAdapter::shortcutCaptured(const ShortcutEditingTarget& target,
                                            const CustomKeyboardShortcut& shortcut) {
  services_.bindingEditor.shortcutCaptured(target, shortcut);
}

void MappingEditorAdapter::shortcutCaptureFailed(const ShortcutEditingTarget& target,
                                                 ShortcutCaptureStartFailure failure) {
  services_.bindingEditor.shortcutCaptureFailed(target, failure);
}

void MappingEditorAdapter::shortcutPicked(const ShortcutEditingTarget& target,
                                          const CustomKeyboardShortcut& shortcut) {
  services_.bindingEditor.shortcutPicked(target, shortcut);
}

void MappingEditorAdapter::shortcutEditorPresented() {
  services_.bindingEditor.shortcutEditorPresented();
}

void MappingEditorAdapter::chooseMappingMacro(const ShortcutEditingTarget& target,
                                              const std::string& macroID) {
  services_.bindingEditor.chooseMappingMacro(
      target, services_.editor.mappingConfiguration(target.button, target.trigger), macroID);
}

void MappingEditorAdapter::manageMappingMacros() {
  services_.bindingEditor.manageMappingMacros();
}

void MappingEditorAdapter::setMacroSearch(const std::string& search) {
  services_.page.mappingMacroSearch = search;
}

void MappingEditorAdapter::setMacroSearchFocused(bool focused) {
  auto& state = services_.page.isMappingMacroSearchFocused;
  if (state.get() != focused) {
    state = focused;
  }
}

void MappingEditorAdapter::setMappingHoldMode(RemoteButton button, RemoteButtonHoldMode mode) {
  services_.editor.setMappingHoldMode(mode, button, std::nullopt);
}

void MappingEditorAdapter::clearLongPressForRepeat(RemoteButton button) {
  // The long press becomes disabled, its other fields kept.
  ConfiguredButtonAction longPress =
      services_.editor.mappingConfiguration(button, ButtonTrigger::longPress);
  longPress.action = ButtonAction::disabled;
  services_.editor.saveMappingBinding(longPress, button, ButtonTrigger::longPress);
}

void MappingEditorAdapter::setAllowsRapidPress(RemoteButton button, bool allowed) {
  services_.profiles.setAllowsRapidPress(allowed, button);
}

void MappingEditorAdapter::retryMappingSave(const MappingSaveStatus& status) {
  services_.editor.retryMappingSave(status);
}

void MappingEditorAdapter::restoreMappingHold(const MappingSaveStatus& status) {
  services_.editor.restoreMappingHold(status);
}

void MappingEditorAdapter::expireMappingSaveSuccess(bool holdOnly, const lumaro::Uuid& receipt) {
  services_.editor.expireMappingSaveSuccess(holdOnly, receipt);
}

}  // namespace kestrune
