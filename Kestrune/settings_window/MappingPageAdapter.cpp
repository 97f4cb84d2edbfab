#include "Kestrune/settings_window/MappingPageAdapter.h"

#include <utility>

#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/settings/ConfigurationExchange.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/SettingsChromecastCoordinator.h"
#include "Kestrune/settings_window/SettingsChromecastMapping.h"
#include "Kestrune/settings_window/SettingsConnectionCoordinator.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsMappingCoordinator.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsMappingProfiles.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"

namespace kestrune {

MappingPageAdapter::MappingPageAdapter(Services services)
    : services_(services),
      ports_{.page = *this,
             .panels = *this,
             .chromecast = *this,
             .requests = *this,
             .profiles = *this,
             .profileRequests = *this,
             .texts = services.texts,
             .renderingPolicy = services.renderingPolicy},
      announcedRemoteID_(services.settings.profiles().selectedRemoteProfileID.get()),
      relay_(services.mainQueue) {
  remoteAnnouncement_ = relay_.aboutToRaise().connect([this] { announceRemote(); });
}

MappingPageAdapter::~MappingPageAdapter() = default;

void MappingPageAdapter::followChanges() {
  relay_.follow(services_.windowStateChanged);
  relay_.follow(services_.settings.objectWillChange);
  relay_.follow(services_.window.objectWillChange());
  relay_.followDidChange(services_.macroFeature.isButtonProfilesVisible);
  relay_.followDidChange(services_.coordinator.activeRemoteButtons());
  relay_.followDidChange(services_.coordinator.buttonGestureLearningStatus());
  relay_.followDidChange(services_.coordinator.buttonGestureLearningResult());
  relay_.followDidChange(services_.connection.isStreaming());
  relay_.followDidChange(services_.chromecast.activeChromecastControlIDs());
  relay_.followDidChange(services_.chromecast.isChromecastVoiceActive());
  relay_.followDidChange(services_.chromecast.k4HCIStatus());
}

lumaro::Signal<>& MappingPageAdapter::changed() {
  listenerArrives();
  return relay_.changed();
}

lumaro::Signal<>& MappingPageAdapter::selectedRemoteChanged() {
  listenerArrives();
  return selectedRemoteChanged_;
}

void MappingPageAdapter::listenerArrives() {
  // While nobody listened nothing was raised, so the remote heard of last may be an old one.
  if (!relay_.isHeard()) {
    announcedRemoteID_ = services_.settings.profiles().selectedRemoteProfileID.get();
  }
}

void MappingPageAdapter::announceRemote() {
  auto remoteID = services_.settings.profiles().selectedRemoteProfileID.get();
  if (remoteID != announcedRemoteID_) {
    announcedRemoteID_ = std::move(remoteID);
    selectedRemoteChanged_.emit();
  }
}

// ---- MappingPageSource ----

lumaro::Signal<const MappingScrollRequest&>& MappingPageAdapter::scrollRequested() {
  return services_.hardwareMapping.scrollRequested();
}

bool MappingPageAdapter::isCustomMappingEnabled() const {
  return services_.settings.preferences().customMappingEnabled.get();
}

bool MappingPageAdapter::isProfileToolbarVisible() const {
  return services_.macroFeature.isButtonProfilesVisible.get();
}

std::optional<MappingPageRemote> MappingPageAdapter::selectedRemote() const {
  const auto profile = services_.settings.profiles().selectedRemoteProfile();
  if (!profile) {
    return std::nullopt;
  }
  return MappingPageRemote{profile->id, profile->model};
}

std::optional<ConfigurationImportReport> MappingPageAdapter::configurationImportNotice() const {
  return services_.settings.configuration().configurationImportNotice.get();
}

std::vector<std::string> MappingPageAdapter::corruptedSettingKeys() const {
  return services_.settings.corruptedSettingKeys.get();
}

bool MappingPageAdapter::isVoiceSettingsPresented() const {
  return services_.page.isMappingVoiceSettingsPresented.get();
}

std::optional<ShortcutEditingTarget> MappingPageAdapter::editingTarget() const {
  return services_.page.mappingEditingTarget.get();
}

std::optional<RemoteButton> MappingPageAdapter::holdEditingButton() const {
  return services_.page.mappingHoldEditingButton.get();
}

MappingActionFilter MappingPageAdapter::actionFilter() const {
  return services_.page.mappingActionFilter.get();
}

bool MappingPageAdapter::isMappingProfileEdited() const {
  return services_.page.editingMappingProfileID.get().has_value();
}

std::string MappingPageAdapter::profileScopedButtonNames() const {
  return services_.editor.profileScopedButtonNames();
}

RemoteButton MappingPageAdapter::selectedRemoteButton() const {
  return services_.page.selectedRemoteButton.get();
}

std::set<RemoteButton> MappingPageAdapter::activeRemoteButtons() const {
  return services_.coordinator.activeRemoteButtons().get();
}

bool MappingPageAdapter::isVoiceStreaming() const {
  return services_.connection.isStreaming().get();
}

std::string MappingPageAdapter::actionSummary(RemoteButton button, ButtonTrigger trigger) const {
  return services_.editor.mappingActionSummary(button, trigger, std::nullopt);
}

std::string MappingPageAdapter::holdSummary(RemoteButton button) const {
  return services_.editor.mappingHoldSummary(button, services_.page.editingMappingProfileID.get(),
                                             false);
}

std::string MappingPageAdapter::actionDetail(RemoteButton button, ButtonTrigger trigger) const {
  return services_.hardwareMapping.mappingActionDetail(button, trigger);
}

MappingDisplayValue<MappingBindingDisplay> MappingPageAdapter::displayConfiguration(
    RemoteButton button, ButtonTrigger trigger) const {
  return services_.editor.mappingDisplayConfiguration(button, trigger);
}

// ---- MappingPanelSource ----

SelectedRemoteVoiceCapabilities MappingPageAdapter::selectedRemoteVoiceCapabilities() const {
  return services_.coordinator.selectedRemoteVoiceCapabilities();
}

VoiceKeyMode MappingPageAdapter::voiceKeyMode() const {
  return services_.settings.voiceAudio().voiceKeyMode.get();
}

bool MappingPageAdapter::isVoiceFnTapModeEnabled() const {
  return services_.settings.voiceAudio().voiceFnTapModeEnabled.get();
}

bool MappingPageAdapter::isSiriRemoteScrollArrowReversed() const {
  return services_.settings.preferences().siriRemoteScrollArrowReversed.get();
}

bool MappingPageAdapter::isRemoteConnected(const lumaro::Uuid& remoteID) const {
  return services_.connection.connectedRemoteProfileIDs().contains(remoteID);
}

RemoteButtonGestureTiming MappingPageAdapter::storedGestureTiming(XiaomiRemoteModel model) const {
  return services_.settings.interaction().buttonGestureTiming(model);
}

RemoteButtonGestureTiming MappingPageAdapter::gestureTimingDraft() const {
  return services_.page.gestureTimingDraft.get();
}

bool MappingPageAdapter::isGestureTimingSaveConfirmed() const {
  return services_.page.gestureTimingSaveConfirmed.get();
}

RemoteButtonGestureLearningStatus MappingPageAdapter::gestureLearningStatus() const {
  return services_.coordinator.buttonGestureLearningStatus().get();
}

bool MappingPageAdapter::hasGestureLearningResult() const {
  return services_.coordinator.buttonGestureLearningResult().get().has_value();
}

// ---- ChromecastMappingSource ----

std::string MappingPageAdapter::selectedChromecastControlID() const {
  return services_.page.selectedChromecastControlID.get();
}

std::set<std::string> MappingPageAdapter::activeChromecastControlIDs() const {
  return services_.chromecast.activeChromecastControlIDs().get();
}

bool MappingPageAdapter::isChromecastVoiceActive() const {
  return services_.chromecast.isChromecastVoiceActive().get();
}

std::set<std::string> MappingPageAdapter::chromecastReservedControlIDs() const {
  return services_.chromecastMapping.chromecastReservedControlIDs();
}

std::string MappingPageAdapter::chromecastButtonTitle(const std::string& controlID) const {
  return services_.chromecastMapping.chromecastButtonTitle(controlID);
}

std::string MappingPageAdapter::chromecastTriggerTitle(const std::string& trigger) const {
  return services_.chromecastMapping.chromecastTriggerTitle(trigger);
}

ChromecastMappingSlotSummary MappingPageAdapter::chromecastActionSummary(
    const std::string& controlID, const std::string& trigger) const {
  return services_.chromecastMapping.chromecastActionSummary(controlID, trigger);
}

ChromecastMappingSlotSummary MappingPageAdapter::chromecastHoldSummary(
    const std::string& controlID) const {
  return services_.chromecastMapping.chromecastHoldSummary(controlID);
}

bool MappingPageAdapter::hasK4HCICandidate() const {
  return services_.chromecast.hasK4HCICandidate();
}

bool MappingPageAdapter::isChromecastHCIButtonsEnabled() const {
  return services_.settings.preferences().chromecastHCIButtonsEnabled.get();
}

bool MappingPageAdapter::canUseK4HCI() const {
  return services_.chromecast.canUseK4HCI();
}

bool MappingPageAdapter::isK4HCIRequested() const {
  return services_.chromecast.hciRequested();
}

K4T4THCIStatus MappingPageAdapter::k4HCIStatus() const {
  return services_.chromecast.k4HCIStatus().get();
}

// ---- MappingPageRequests ----

void MappingPageAdapter::pageShown() {
  services_.hardwareMapping.pageShown();
}

void MappingPageAdapter::pageHidden() {
  services_.hardwareMapping.pageHidden();
}

void MappingPageAdapter::contentMinYChanged(double contentMinY) {
  services_.hardwareMapping.contentMinYChanged(contentMinY);
}

void MappingPageAdapter::setCustomMappingEnabled(bool enabled) {
  services_.hardwareMapping.setCustomMappingEnabled(enabled);
}

void MappingPageAdapter::selectRemoteButton(RemoteButton button) {
  services_.page.selectedRemoteButton = button;
}

void MappingPageAdapter::editTrigger(RemoteButton button, ButtonTrigger trigger) {
  services_.hardwareMapping.editTrigger(button, trigger);
}

void MappingPageAdapter::editHold(RemoteButton button) {
  services_.hardwareMapping.editHold(button);
}

void MappingPageAdapter::presentVoiceSettings() {
  services_.editor.presentMappingVoiceSettings();
}

void MappingPageAdapter::chooseVoiceKeyMode(VoiceKeyMode mode) {
  services_.coordinator.setVoiceKeyMode(mode);
}

void MappingPageAdapter::setVoiceFnTapModeEnabled(bool enabled) {
  services_.coordinator.setVoiceFnTapModeEnabled(enabled);
}

void MappingPageAdapter::setSiriRemoteScrollArrowReversed(bool reversed) {
  services_.settings.preferences().siriRemoteScrollArrowReversed = reversed;
}

void MappingPageAdapter::restoreDefaultBindings() {
  services_.settings.profiles().resetBindings();
}

void MappingPageAdapter::setGestureTimingDraft(const RemoteButtonGestureTiming& draft) {
  services_.page.gestureTimingDraft = draft;
}

void MappingPageAdapter::setGestureTimingSaveConfirmed(bool confirmed) {
  services_.page.gestureTimingSaveConfirmed = confirmed;
}

void MappingPageAdapter::saveGestureTiming(const RemoteButtonGestureTiming& timing,
                                           XiaomiRemoteModel model) {
  services_.settings.interaction().setButtonGestureTiming(timing, model);
}

void MappingPageAdapter::startGestureLearning() {
  services_.coordinator.startButtonGestureLearning();
}

void MappingPageAdapter::selectChromecastControl(const std::string& controlID) {
  services_.page.selectedChromecastControlID = controlID;
}

void MappingPageAdapter::editChromecastAction(const std::string& controlID,
                                              const std::string& trigger) {
  services_.chromecastMapping.editChromecastAction(controlID, trigger);
}

void MappingPageAdapter::editChromecastHold(const std::string& controlID) {
  services_.chromecastMapping.editChromecastHold(controlID);
}

void MappingPageAdapter::presentChromecastVoiceSettings() {
  services_.chromecastMapping.presentChromecastVoiceSettings();
}

void MappingPageAdapter::setK4HCIEnabled(bool enabled) {
  services_.chromecast.setK4HCIEnabled(enabled);
}

void MappingPageAdapter::authorizeK4HCI() {
  services_.chromecast.authorizeK4HCI();
}

// ---- MappingProfileSource ----

std::vector<ButtonMappingProfile> MappingPageAdapter::mappingProfiles() const {
  return services_.profiles.mappingProfiles();
}

std::optional<lumaro::Uuid> MappingPageAdapter::editingMappingProfileID() const {
  return services_.page.editingMappingProfileID.get();
}

bool MappingPageAdapter::isMappingContentScrolled() const {
  return services_.page.mappingContentIsScrolled.get();
}

std::optional<ButtonMappingProfileCreation> MappingPageAdapter::mappingProfileCreation() const {
  return services_.page.mappingProfileCreation.get();
}

std::string MappingPageAdapter::mappingProfileCreationName(
    const ButtonMappingProfileCreation& creation) const {
  return services_.profiles.mappingProfileCreationName(creation);
}

std::vector<ButtonProfileScopeItem> MappingPageAdapter::profileScopeItems() const {
  return services_.profiles.profileScopeItems();
}

bool MappingPageAdapter::canSaveMappingProfile(const ButtonMappingProfileCreation& creation) const {
  return services_.profiles.canSaveMappingProfile(creation);
}

// ---- MappingProfileRequests ----

void MappingPageAdapter::profileToolbarShown() {
  services_.profiles.toolbarShown();
}

void MappingPageAdapter::profileToolbarHidden() {
  services_.profiles.toolbarHidden();
}

void MappingPageAdapter::chooseMappingProfile(const std::optional<lumaro::Uuid>& profileID) {
  services_.profiles.chooseMappingProfile(profileID);
}

void MappingPageAdapter::beginSavingMappingProfile() {
  services_.profiles.beginSavingMappingProfile();
}

void MappingPageAdapter::setMappingProfileCreationName(const std::string& name) {
  services_.profiles.setMappingProfileCreationName(name);
}

void MappingPageAdapter::saveMappingAsProfile(const ButtonMappingProfileCreation& creation) {
  services_.profiles.saveMappingAsProfile(creation);
}

void MappingPageAdapter::cancelSavingMappingProfile() {
  services_.profiles.cancelSavingMappingProfile();
}

}  // namespace kestrune
