#pragma once

// The mapping page's answers and writes over the settings store: which action a button and
// trigger have, their one-line texts and the button's hold mode with its texts; the filter chip
// an editor opens on; writing a binding or a hold mode, each confirmed by reading storage back
// and recorded in the page's save records (mappingActionSave, mappingHoldSave) with a retry
// after a failure; the resets that drop feedback which no longer applies; and the save status
// line's record, its retry and restore links and the expiry of a success. A role of the
// settings window over the mapping page's state, which it writes; it keeps no state of its own.
// Every write logs a "BUTTON CONFIGURATION" pair joined by one operation identifier (an
// upper-case random UUID) through lumaro::writeLog. Main queue only.

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/settings_window/ButtonMappingSaveState.h"
#include "Kestrune/settings_window/MappingActionFilter.h"
#include "Kestrune/settings_window/ports/MappingBindingDisplay.h"

namespace lumaro::platform {
class RandomSource;
}

namespace kestrune {

class ProfileBindingStore;
class InteractionSettingsStore;
class LocalizationStore;
class MacroFeatureCatalog;
class MacroFeatureIntegration;
class SettingsMappingPage;
struct SettingsApplicationsPage;

class SettingsMappingEditor final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsMappingPage& page;
    SettingsApplicationsPage& applications;
    // The stored bindings.
    ProfileBindingStore& profiles;
    // The hold modes the hold editor writes.
    InteractionSettingsStore& interaction;
    // Its published flags (the macro feature's visibility).
    const MacroFeatureIntegration& macroFeature;
    // The hook's mapping profiles, profile-owned buttons and macros.
    MacroFeatureCatalog& catalog;
    const LocalizationStore& texts;
    // Makes operation identifiers and receipts.
    lumaro::platform::RandomSource& random;
  };

  explicit SettingsMappingEditor(Services services) : services_(services) {}
  SettingsMappingEditor(const SettingsMappingEditor&) = delete;
  SettingsMappingEditor& operator=(const SettingsMappingEditor&) = delete;

  // ---- Bindings and their texts (SettingsMappingSummaries.cpp) ----

  // The binding as the page shows it: always explicit, holding the selected remote's action,
  // editable exactly while no mapping profile is edited.
  MappingDisplayValue<MappingBindingDisplay> mappingDisplayConfiguration(
      RemoteButton button, ButtonTrigger trigger) const;
  // The action in effect: the display's action, disabled when it has none or is unavailable;
  // an inherited one as it would run.
  ConfiguredButtonAction mappingConfiguration(RemoteButton button, ButtonTrigger trigger) const;
  // Never while a mapping profile is edited.
  bool canWriteMappingBinding(RemoteButton button, ButtonTrigger trigger) const;
  // The one-line text of an action.
  std::string actionSummary(const ConfiguredButtonAction& configured) const;
  // The canvas's and editor's line of a binding: the given action's, else the one in effect;
  // a disabled one reads "no action" when set explicitly and "not set" otherwise.
  std::string mappingActionSummary(RemoteButton button, ButtonTrigger trigger,
                                   const std::optional<ConfiguredButtonAction>& configured) const;
  // The selected remote's own binding, as mappingActionSummary reads it.
  std::string baseMappingActionSummary(RemoteButton button, ButtonTrigger trigger) const;
  // The stored hold mode of the button; once when none or no mode is stored.
  RemoteButtonHoldMode mappingHoldMode(RemoteButton button) const;
  // The hold line: the entry text for once, else the mode's text with the held action's, in
  // the canvas's compact form or in full. The profile is not read.
  std::string mappingHoldSummary(RemoteButton button, const std::optional<lumaro::Uuid>& profileID,
                                 bool compact) const;
  // The held action of a trigger: an arrow's glyph, else its line.
  std::string mappingHoldActionSummary(RemoteButton button, ButtonTrigger trigger) const;
  // The button's binding and hold mode for the hold rules, as the hold editor sees them.
  RemoteButtonInteractionSnapshot mappingHoldSnapshot(RemoteButton button) const;
  // Asks the editor to scroll to the hold editor or to the action editor.
  void requestMappingEditorScroll(bool focusHold);
  // The voice settings entry: closes every editor, then shows the panel (asking the page to
  // bring it into view) or, when it is shown, hides it.
  void presentMappingVoiceSettings();
  // The names of the buttons a new mapping profile would cover, joined by the list separator.
  std::string profileScopedButtonNames() const;
  // The chip an editor of the binding opens on: the action's category when that chip is
  // offered, else all.
  MappingActionFilter mappingFilterForConfiguredAction(RemoteButton button,
                                                       ButtonTrigger trigger) const;

  // ---- Hold modes (SettingsMappingHoldWrites.cpp) ----

  // Only while no mapping profile is edited.
  bool canWriteMappingHold(RemoteButton button) const;
  // Writes the hold mode of the selected remote's button, reads it back and records the
  // outcome (with the button's actions and hold mode afterwards) in mappingHoldSave. A
  // hold-down mode off left and right, or any mode while a mapping profile is edited, is
  // refused as failed without a line or a record.
  ButtonMappingWriteRecovery::Outcome setMappingHoldMode(
      RemoteButtonHoldMode mode, RemoteButton button,
      const std::optional<std::string>& parentOperationID);
  // After a binding change: a stored mode the new binding blocks goes back to once; a button
  // without a stored mode gets the default one. Nothing while a mapping profile is edited.
  void reconcileMappingHoldMode(RemoteButton button, const std::string& operationID);
  // Drops a failed hold write's record once the remote, the edited profile, the button's
  // actions or its hold mode differ from the write's.
  void invalidateChangedMappingHoldRetry();
  // Both records back to idle; a running shortcut capture ends.
  void clearMappingSaveFeedback();
  // The hold record back to idle unless it is the edited button's.
  void clearMappingHoldFeedbackForChangedButton();

  // ---- Bindings written and the save status (SettingsMappingBindingWrites.cpp) ----

  // Writes one binding of the selected remote's own mapping (none is not written), confirms it
  // by reading storage back, records the outcome in mappingActionSave and brings the button's
  // hold mode in line with its new actions. Nothing while the binding cannot be written.
  void saveMappingBinding(const std::optional<ConfiguredButtonAction>& action, RemoteButton button,
                          ButtonTrigger trigger);
  // The status line of a binding editor (a trigger, not holdOnly) or a hold editor (holdOnly).
  MappingSaveStatus mappingSaveStatus(RemoteButton button,
                                      const std::optional<ButtonTrigger>& trigger,
                                      bool holdOnly) const;
  // The retry link of a status as it was built: repeats its record's failed write, unless the
  // record is another line's or a hold retry that no longer applies.
  void retryMappingSave(const MappingSaveStatus& status);
  // The restore link: writes once again as the hold mode; when saved, the binding's record
  // reads "cleared by the action change".
  void restoreMappingHold(const MappingSaveStatus& status);
  // The success timer's end: the record of that kind, when it still has this receipt and is
  // saved, returns to nothing to report.
  void expireMappingSaveSuccess(bool holdOnly, const lumaro::Uuid& receipt);

 private:
  std::optional<lumaro::Uuid> selectedRemoteProfileID() const;
  bool isProfileEdited() const;
  ButtonMappingSaveState idleRecord() const;
  std::string newOperationID() const;
  // The button's single-click, double-click and long-press actions as the hold rules see them.
  std::vector<ConfiguredButtonAction> triggerActions(RemoteButton button) const;

  Services services_;
};

}  // namespace kestrune
