#pragma once

// The mapping page family's ports over the settings window: reads the window's mapping roles,
// the settings stores, the macro feature and the coordinator ports, and carries the page's acts
// to them. Every change any of those announce is gathered into one changed() a turn later, when
// the values have settled (the stores and the coordinator announce before they change), preceded
// by selectedRemoteChanged() when the selected remote is another one than the widgets last heard
// of; while no widget hears changed(), it queues nothing. Owned by SettingsView, which hands out
// ports(). Main queue only.

#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"

namespace kestrune {

class MacroFeatureIntegration;
class SettingsChromecastCoordinator;
class SettingsChromecastMapping;
class SettingsConnectionCoordinator;
class SettingsHardwareMapping;
class SettingsMappingCoordinator;
class SettingsMappingEditor;
class SettingsMappingPage;
class SettingsMappingProfiles;
class SettingsWindowCoordinator;

class MappingPageAdapter final : public MappingPageSource,
                                 public MappingPanelSource,
                                 public ChromecastMappingSource,
                                 public MappingPageRequests,
                                 public MappingProfileSource,
                                 public MappingProfileRequests {
 public:
  // Every reference outlives the adapter.
  struct Services {
    SettingsMappingPage& page;
    SettingsMappingEditor& editor;
    SettingsHardwareMapping& hardwareMapping;
    SettingsChromecastMapping& chromecastMapping;
    SettingsMappingProfiles& profiles;
    SettingsStores settings;
    MacroFeatureIntegration& macroFeature;
    SettingsMappingCoordinator& coordinator;
    SettingsConnectionCoordinator& connection;
    SettingsChromecastCoordinator& chromecast;
    SettingsWindowCoordinator& window;
    // Raised after any field of the window's roles changes.
    lumaro::Signal<>& windowStateChanged;
    lumaro::MainQueue& mainQueue;
    const LocalizationStore& texts;
    const SettingsVisualRenderingPolicy& renderingPolicy;
  };

  explicit MappingPageAdapter(Services services);
  ~MappingPageAdapter() override;
  MappingPageAdapter(const MappingPageAdapter&) = delete;
  MappingPageAdapter& operator=(const MappingPageAdapter&) = delete;

  MappingPagePorts& ports() { return ports_; }
  // Starts to follow what the family reads: the window's roles, the settings, the coordinator
  // and the macro feature.
  void followChanges();

  // ---- MappingPageSource ----
  lumaro::Signal<>& changed() override;
  lumaro::Signal<>& selectedRemoteChanged() override;
  lumaro::Signal<const MappingScrollRequest&>& scrollRequested() override;
  bool isCustomMappingEnabled() const override;
  bool isProfileToolbarVisible() const override;
  std::optional<MappingPageRemote> selectedRemote() const override;
  std::optional<ConfigurationImportReport> configurationImportNotice() const override;
  std::vector<std::string> corruptedSettingKeys() const override;
  bool isVoiceSettingsPresented() const override;
  std::optional<ShortcutEditingTarget> editingTarget() const override;
  std::optional<RemoteButton> holdEditingButton() const override;
  MappingActionFilter actionFilter() const override;
  bool isMappingProfileEdited() const override;
  std::string profileScopedButtonNames() const override;
  RemoteButton selectedRemoteButton() const override;
  std::set<RemoteButton> activeRemoteButtons() const override;
  bool isVoiceStreaming() const override;
  std::string actionSummary(RemoteButton button, ButtonTrigger trigger) const override;
  std::string holdSummary(RemoteButton button) const override;
  std::string actionDetail(RemoteButton button, ButtonTrigger trigger) const override;
  MappingDisplayValue<MappingBindingDisplay> displayConfiguration(
      RemoteButton button, ButtonTrigger trigger) const override;

  // ---- MappingPanelSource ----
  SelectedRemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const override;
  VoiceKeyMode voiceKeyMode() const override;
  bool isVoiceFnTapModeEnabled() const override;
  bool isSiriRemoteScrollArrowReversed() const override;
  bool isRemoteConnected(const lumaro::Uuid& remoteID) const override;
  RemoteButtonGestureTiming storedGestureTiming(XiaomiRemoteModel model) const override;
  RemoteButtonGestureTiming gestureTimingDraft() const override;
  bool isGestureTimingSaveConfirmed() const override;
  RemoteButtonGestureLearningStatus gestureLearningStatus() const override;
  bool hasGestureLearningResult() const override;

  // ---- ChromecastMappingSource ----
  std::string selectedChromecastControlID() const override;
  std::set<std::string> activeChromecastControlIDs() const override;
  bool isChromecastVoiceActive() const override;
  std::set<std::string> chromecastReservedControlIDs() const override;
  std::string chromecastButtonTitle(const std::string& controlID) const override;
  std::string chromecastTriggerTitle(const std::string& trigger) const override;
  ChromecastMappingSlotSummary chromecastActionSummary(const std::string& controlID,
                                                       const std::string& trigger) const override;
  ChromecastMappingSlotSummary chromecastHoldSummary(const std::string& controlID) const override;
  bool hasK4HCICandidate() const override;
  bool isChromecastHCIButtonsEnabled() const override;
  bool canUseK4HCI() const override;
  bool isK4HCIRequested() const override;
  K4T4THCIStatus k4HCIStatus() const override;

  // ---- MappingPageRequests ----
  void pageShown() override;
  void pageHidden() override;
  void contentMinYChanged(double contentMinY) override;
  void setCustomMappingEnabled(bool enabled) override;
  void selectRemoteButton(RemoteButton button) override;
  void editTrigger(RemoteButton button, ButtonTrigger trigger) override;
  void editHold(RemoteButton button) override;
  void presentVoiceSettings() override;
  void chooseVoiceKeyMode(VoiceKeyMode mode) override;
  void setVoiceFnTapModeEnabled(bool enabled) override;
  void setSiriRemoteScrollArrowReversed(bool reversed) override;
  void restoreDefaultBindings() override;
  void setGestureTimingDraft(const RemoteButtonGestureTiming& draft) override;
  void setGestureTimingSaveConfirmed(bool confirmed) override;
  void saveGestureTiming(const RemoteButtonGestureTiming& timing, XiaomiRemoteModel model) override;
  void startGestureLearning() override;
  void selectChromecastControl(const std::string& controlID) override;
  void editChromecastAction(const std::string& controlID, const std::string& trigger) override;
  void editChromecastHold(const std::string& controlID) override;
  void presentChromecastVoiceSettings() override;
  void setK4HCIEnabled(bool enabled) override;
  void authorizeK4HCI() override;

  // ---- MappingProfileSource ----
  std::vector<ButtonMappingProfile> mappingProfiles() const override;
  std::optional<lumaro::Uuid> editingMappingProfileID() const override;
  bool isMappingContentScrolled() const override;
  std::optional<ButtonMappingProfileCreation> mappingProfileCreation() const override;
  std::string mappingProfileCreationName(
      const ButtonMappingProfileCreation& creation) const override;
  std::vector<ButtonProfileScopeItem> profileScopeItems() const override;
  bool canSaveMappingProfile(const ButtonMappingProfileCreation& creation) const override;

  // ---- MappingProfileRequests ----
  void profileToolbarShown() override;
  void profileToolbarHidden() override;
  void chooseMappingProfile(const std::optional<lumaro::Uuid>& profileID) override;
  void beginSavingMappingProfile() override;
  void setMappingProfileCreationName(const std::string& name) override;
  void saveMappingAsProfile(const ButtonMappingProfileCreation& creation) override;
  void cancelSavingMappingProfile() override;

 private:
  // A widget starts to listen: it reads the selected remote as it is now.
  void listenerArrives();
  // Tells of another selected remote before the change.
  void announceRemote();

  Services services_;
  MappingPagePorts ports_;
  lumaro::Signal<> selectedRemoteChanged_;
  // The selected remote the widgets last heard of.
  std::optional<lumaro::Uuid> announcedRemoteID_;
  lumaro::Subscription remoteAnnouncement_;
  // Last: nothing it follows or queued reaches the adapter as it goes.
  lumaro::PageChangeRelay relay_;
};

}  // namespace kestrune
