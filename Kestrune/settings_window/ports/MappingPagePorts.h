#pragma once

// What the mapping page family reads and asks for: the hardware mapping page (its header, toolbar,
// notices, canvas and editor area), the voice settings panel, the gesture timing section and the
// Chromecast remote's canvas with its HCI button panel. The
// sources give values computed from the window's roles, the settings store and the coordinator,
// and announce a change once per turn of the main queue; the requests carry the user's acts. One
// adapter inside SettingsView implements all three (MappingPageAdapter). Main queue only.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/settings_window/ports/MappingBindingDisplay.h"

namespace kestrune {

class LocalizationStore;
class SettingsVisualRenderingPolicy;
enum class ButtonTrigger;
enum class K4T4THCIStatus;
enum class MappingActionFilter;
enum class RemoteButton;
enum class VoiceKeyMode;
enum class XiaomiRemoteModel;
struct ButtonMappingProfile;
struct ButtonMappingProfileCreation;
struct ButtonProfileScopeItem;
struct ChromecastMappingSlotSummary;
struct ConfigurationImportReport;
struct MappingScrollRequest;
struct RemoteButtonGestureLearningStatus;
struct RemoteButtonGestureTiming;
struct SelectedRemoteVoiceCapabilities;
struct ShortcutEditingTarget;

// The remote whose mapping the page shows.
struct MappingPageRemote {
  lumaro::Uuid id;
  XiaomiRemoteModel model;
  friend bool operator==(const MappingPageRemote&, const MappingPageRemote&) = default;
};

// What the hardware mapping page and its canvas show.
class MappingPageSource {
 public:
  virtual ~MappingPageSource() = default;

  // Raised once after the changes of a turn of the main queue, however many there were.
  virtual lumaro::Signal<>& changed() = 0;
  // Raised, before changed(), when another remote (or none) is selected: the page's content
  // starts afresh.
  virtual lumaro::Signal<>& selectedRemoteChanged() = 0;
  // A scroll the window asks the page to perform.
  virtual lumaro::Signal<const MappingScrollRequest&>& scrollRequested() = 0;

  // ---- The header, the toolbar and the notices ----
  virtual bool isCustomMappingEnabled() const = 0;
  // The macro feature shows mapping profiles.
  virtual bool isProfileToolbarVisible() const = 0;
  virtual std::optional<MappingPageRemote> selectedRemote() const = 0;
  virtual std::optional<ConfigurationImportReport> configurationImportNotice() const = 0;
  // The settings that could not be read and were replaced by their defaults.
  virtual std::vector<std::string> corruptedSettingKeys() const = 0;
  virtual bool isVoiceSettingsPresented() const = 0;

  // ---- The editor area and the profile hint ----
  virtual std::optional<ShortcutEditingTarget> editingTarget() const = 0;
  virtual std::optional<RemoteButton> holdEditingButton() const = 0;
  virtual MappingActionFilter actionFilter() const = 0;
  virtual bool isMappingProfileEdited() const = 0;
  // The names of the buttons the edited mapping profile binds itself; empty without any.
  virtual std::string profileScopedButtonNames() const = 0;

  // ---- The canvas ----
  virtual RemoteButton selectedRemoteButton() const = 0;
  // The buttons held down now, and whether voice streams.
  virtual std::set<RemoteButton> activeRemoteButtons() const = 0;
  virtual bool isVoiceStreaming() const = 0;
  // A binding's one-line text, a button's hold text and a binding's detail line.
  virtual std::string actionSummary(RemoteButton button, ButtonTrigger trigger) const = 0;
  virtual std::string holdSummary(RemoteButton button) const = 0;
  virtual std::string actionDetail(RemoteButton button, ButtonTrigger trigger) const = 0;
  virtual MappingDisplayValue<MappingBindingDisplay> displayConfiguration(
      RemoteButton button, ButtonTrigger trigger) const = 0;
};

// What the voice settings panel and the gesture timing section show. Their changes are announced
// by MappingPageSource::changed().
class MappingPanelSource {
 public:
  virtual ~MappingPanelSource() = default;

  // ---- The voice settings ----
  virtual SelectedRemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const = 0;
  virtual VoiceKeyMode voiceKeyMode() const = 0;
  virtual bool isVoiceFnTapModeEnabled() const = 0;
  virtual bool isSiriRemoteScrollArrowReversed() const = 0;

  // ---- The gesture timing ----
  virtual bool isRemoteConnected(const lumaro::Uuid& remoteID) const = 0;
  // The timing stored for the model.
  virtual RemoteButtonGestureTiming storedGestureTiming(XiaomiRemoteModel model) const = 0;
  virtual RemoteButtonGestureTiming gestureTimingDraft() const = 0;
  virtual bool isGestureTimingSaveConfirmed() const = 0;
  virtual RemoteButtonGestureLearningStatus gestureLearningStatus() const = 0;
  // A completed learning run's result is published.
  virtual bool hasGestureLearningResult() const = 0;
};

// What the Chromecast remote's mapping page shows: its canvas and the HCI button panel. Their
// changes are announced by MappingPageSource::changed().
class ChromecastMappingSource {
 public:
  virtual ~ChromecastMappingSource() = default;

  // ---- The canvas ----
  virtual std::string selectedChromecastControlID() const = 0;
  // The controls held down now, and whether a voice session runs.
  virtual std::set<std::string> activeChromecastControlIDs() const = 0;
  virtual bool isChromecastVoiceActive() const = 0;
  // The controls the system keeps for itself.
  virtual std::set<std::string> chromecastReservedControlIDs() const = 0;
  virtual std::string chromecastButtonTitle(const std::string& controlID) const = 0;
  virtual std::string chromecastTriggerTitle(const std::string& trigger) const = 0;
  virtual ChromecastMappingSlotSummary chromecastActionSummary(
      const std::string& controlID, const std::string& trigger) const = 0;
  virtual ChromecastMappingSlotSummary chromecastHoldSummary(
      const std::string& controlID) const = 0;

  // ---- The HCI button panel ----
  // The build carries the channel; the user's stored switch; the channel can be used now; its
  // start has been requested; its status.
  virtual bool hasK4HCICandidate() const = 0;
  virtual bool isChromecastHCIButtonsEnabled() const = 0;
  virtual bool canUseK4HCI() const = 0;
  virtual bool isK4HCIRequested() const = 0;
  virtual K4T4THCIStatus k4HCIStatus() const = 0;
};

// What the profile toolbar and its save-as-profile sheet show. Their changes are announced by
// MappingPageSource::changed().
class MappingProfileSource {
 public:
  virtual ~MappingProfileSource() = default;

  // The selected remote's mapping profiles, in list order.
  virtual std::vector<ButtonMappingProfile> mappingProfiles() const = 0;
  // The profile being edited; none: the base mapping.
  virtual std::optional<lumaro::Uuid> editingMappingProfileID() const = 0;
  // The page's content is scrolled under the toolbar.
  virtual bool isMappingContentScrolled() const = 0;

  // ---- The save-as-profile sheet ----
  // The creation pending, if any.
  virtual std::optional<ButtonMappingProfileCreation> mappingProfileCreation() const = 0;
  virtual std::string mappingProfileCreationName(
      const ButtonMappingProfileCreation& creation) const = 0;
  // The buttons and groups the edited mapping binds itself.
  virtual std::vector<ButtonProfileScopeItem> profileScopeItems() const = 0;
  virtual bool canSaveMappingProfile(const ButtonMappingProfileCreation& creation) const = 0;
};

// The user's acts on the profile toolbar and its save-as-profile sheet.
class MappingProfileRequests {
 public:
  virtual ~MappingProfileRequests() = default;

  // The toolbar was shown or hidden in the window.
  virtual void profileToolbarShown() = 0;
  virtual void profileToolbarHidden() = 0;
  // A chip: none is the base mapping.
  virtual void chooseMappingProfile(const std::optional<lumaro::Uuid>& profileID) = 0;
  // The save-as-profile button.
  virtual void beginSavingMappingProfile() = 0;
  // The sheet's name field as typed; its Save and Cancel.
  virtual void setMappingProfileCreationName(const std::string& name) = 0;
  virtual void saveMappingAsProfile(const ButtonMappingProfileCreation& creation) = 0;
  virtual void cancelSavingMappingProfile() = 0;
};

// The user's acts on the page, its canvas and its panels.
class MappingPageRequests {
 public:
  virtual ~MappingPageRequests() = default;

  // ---- The page's life and scrolling ----
  virtual void pageShown() = 0;
  virtual void pageHidden() = 0;
  // The content's top in the scroll area's space.
  virtual void contentMinYChanged(double contentMinY) = 0;

  // ---- The header and the canvas ----
  // The custom mapping switch; the permissions decide whether it stays on.
  virtual void setCustomMappingEnabled(bool enabled) = 0;
  virtual void selectRemoteButton(RemoteButton button) = 0;
  virtual void editTrigger(RemoteButton button, ButtonTrigger trigger) = 0;
  virtual void editHold(RemoteButton button) = 0;
  virtual void presentVoiceSettings() = 0;

  // ---- The voice settings ----
  // The coordinator decides whether the mode or Fn-tap mode changes.
  virtual void chooseVoiceKeyMode(VoiceKeyMode mode) = 0;
  virtual void setVoiceFnTapModeEnabled(bool enabled) = 0;
  virtual void setSiriRemoteScrollArrowReversed(bool reversed) = 0;
  // The selected remote's bindings back to their defaults, without asking.
  virtual void restoreDefaultBindings() = 0;

  // ---- The gesture timing ----
  virtual void setGestureTimingDraft(const RemoteButtonGestureTiming& draft) = 0;
  virtual void setGestureTimingSaveConfirmed(bool confirmed) = 0;
  virtual void saveGestureTiming(const RemoteButtonGestureTiming& timing,
                                 XiaomiRemoteModel model) = 0;
  virtual void startGestureLearning() = 0;

  // ---- The Chromecast remote's canvas and HCI button panel ----
  virtual void selectChromecastControl(const std::string& controlID) = 0;
  virtual void editChromecastAction(const std::string& controlID, const std::string& trigger) = 0;
  virtual void editChromecastHold(const std::string& controlID) = 0;
  virtual void presentChromecastVoiceSettings() = 0;
  // The coordinator decides whether the channel starts.
  virtual void setK4HCIEnabled(bool enabled) = 0;
  virtual void authorizeK4HCI() = 0;
};

// The mapping page family's ports and the few read-only services its widgets share.
struct MappingPagePorts {
  MappingPageSource& page;
  MappingPanelSource& panels;
  ChromecastMappingSource& chromecast;
  MappingPageRequests& requests;
  MappingProfileSource& profiles;
  MappingProfileRequests& profileRequests;
  const LocalizationStore& texts;
  const SettingsVisualRenderingPolicy& renderingPolicy;
};

}  // namespace kestrune
