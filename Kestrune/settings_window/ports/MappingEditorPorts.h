#pragma once

// What the mapping page's editors read and ask for: the binding editor of one button and trigger
// (its filter chips, action cards, disable switch, inline shortcut editor and macro choices) and
// the hold editor of one button. The source reads what they show and tells when it changed; the
// requests carry the user's acts. Both are adapted once by MappingEditorAdapter, which
// SettingsView owns. Main queue only.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/settings_window/MappingActionFilter.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"

namespace lumaro {
class MainQueue;
class NotificationCenter;
}  // namespace lumaro

namespace kestrune {

class LocalizationStore;
class SettingsVisualRenderingPolicy;
struct ButtonLibraryAction;
struct CustomKeyboardShortcut;
struct MappingSaveStatus;
struct RemoteButtonInteractionSnapshot;

class MappingEditorSource {
 public:
  virtual ~MappingEditorSource() = default;

  // Raised once, a main-queue turn later, after anything the editors read may have changed.
  virtual lumaro::Signal<>& changed() = 0;

  // ---- The page ----

  // The filter of the action picker's chips.
  virtual MappingActionFilter mappingActionFilter() const = 0;
  // The macro feature shows its pages (the combinations chip and the macro choices).
  virtual bool macroFeatureVisible() const = 0;
  // The continuous-recording experiment is on.
  virtual bool continuousRecordingExperimentEnabled() const = 0;
  // The bundle identifiers of the installed applications.
  virtual std::set<std::string> installedApplications() const = 0;
  // A mapping profile is being edited.
  virtual bool isProfileEdited() const = 0;

  // ---- A binding ----

  // The binding in force for the target.
  virtual ConfiguredButtonAction mappingConfiguration(
      const ShortcutEditingTarget& target) const = 0;
  // The binding the target holds itself is an explicit disabled action.
  virtual bool isExplicitlyDisabled(const ShortcutEditingTarget& target) const = 0;
  virtual bool canWriteMappingBinding(const ShortcutEditingTarget& target) const = 0;
  // An action's one-line text.
  virtual std::string actionSummary(const ConfiguredButtonAction& configured) const = 0;

  // ---- The inline shortcut editor ----

  // The target listening for a shortcut, if any.
  virtual std::optional<ShortcutEditingTarget> shortcutCaptureTarget() const = 0;
  virtual std::optional<ShortcutCaptureFeedback> shortcutCaptureFeedback() const = 0;
  // Changes when the editor is asked for again; the editor logs its presentation then.
  virtual lumaro::Uuid shortcutEditorNavigationID() const = 0;
  virtual bool initialShortcutPickerShowsKeyboard() const = 0;

  // ---- The macro choices ----

  // The macro library, in library order.
  virtual std::vector<ButtonLibraryAction> macroLibrary() const = 0;
  virtual std::string macroSearch() const = 0;

  // ---- The hold editor ----

  virtual bool canWriteMappingHold(RemoteButton button) const = 0;
  virtual RemoteButtonInteractionSnapshot mappingHoldSnapshot(RemoteButton button) const = 0;
  // The short text of the action the trigger holds.
  virtual std::string mappingHoldActionSummary(RemoteButton button,
                                               ButtonTrigger trigger) const = 0;
  // The button's single click repeats on rapid presses.
  virtual bool allowsRapidPress(RemoteButton button) const = 0;

  // ---- The save status lines ----

  // The line of the binding editor of the button and trigger, or with `holdOnly` of the
  // button's hold editor.
  virtual MappingSaveStatus mappingSaveStatus(RemoteButton button,
                                              const std::optional<ButtonTrigger>& trigger,
                                              bool holdOnly) const = 0;
};

class MappingEditorRequests {
 public:
  virtual ~MappingEditorRequests() = default;

  // ---- The action picker ----

  // A filter chip.
  virtual void selectMappingFilter(MappingActionFilter filter) = 0;
  // The basic-keys header's button to the custom shortcuts.
  virtual void openCustomShortcutsFromBasicKeys() = 0;
  // The focus-input card's link.
  virtual void openApplicationsPage() = 0;
  // An action card.
  virtual void selectMappingAction(const ShortcutEditingTarget& target, ButtonAction action) = 0;
  // The disable switch.
  virtual void setMappingBindingDisabled(const ShortcutEditingTarget& target, bool disabled) = 0;

  // ---- The inline shortcut editor ----

  virtual void startShortcutRecording(const ShortcutEditingTarget& target) = 0;
  virtual void cancelShortcutRecording() = 0;
  virtual void clearShortcut(const ShortcutEditingTarget& target) = 0;
  virtual void shortcutCaptured(const ShortcutEditingTarget& target,
                                const CustomKeyboardShortcut& shortcut) = 0;
  virtual void shortcutCaptureFailed(const ShortcutEditingTarget& target,
                                     ShortcutCaptureStartFailure failure) = 0;
  // A shortcut chosen on the keyboard picker.
  virtual void shortcutPicked(const ShortcutEditingTarget& target,
                              const CustomKeyboardShortcut& shortcut) = 0;
  // The editor was shown, or its navigation identifier changed while it was.
  virtual void shortcutEditorPresented() = 0;

  // ---- The macro choices ----

  // A macro card: the binding in force with the macro as its action.
  virtual void chooseMappingMacro(const ShortcutEditingTarget& target,
                                  const std::string& macroID) = 0;
  virtual void manageMappingMacros() = 0;
  // The search field's text as typed.
  virtual void setMacroSearch(const std::string& search) = 0;
  // The search field took or lost the focus.
  virtual void setMacroSearchFocused(bool focused) = 0;

  // ---- The hold editor ----

  // A mode's card, or the clear button (once).
  virtual void setMappingHoldMode(RemoteButton button, RemoteButtonHoldMode mode) = 0;
  // The offer to clear the long press that blocks repeating the single click.
  virtual void clearLongPressForRepeat(RemoteButton button) = 0;
  // The rapid-press switch.
  virtual void setAllowsRapidPress(RemoteButton button, bool allowed) = 0;

  // ---- The save status lines ----

  // The retry link, the restore link, and the end of a success's showing.
  virtual void retryMappingSave(const MappingSaveStatus& status) = 0;
  virtual void restoreMappingHold(const MappingSaveStatus& status) = 0;
  virtual void expireMappingSaveSuccess(bool holdOnly, const lumaro::Uuid& receipt) = 0;
};

// What the editors' widgets take; every reference outlives them.
struct MappingEditorPorts {
  MappingEditorSource& source;
  MappingEditorRequests& requests;
  const LocalizationStore& texts;
  const SettingsVisualRenderingPolicy& renderingPolicy;
  lumaro::MainQueue& mainQueue;
  // What the shortcut editors' recording fields record over; none: they cannot record.
  const std::optional<ShortcutCaptureMonitor::Dependencies>& shortcutCapture;
  // Carries the macro search field's registration and the find command's focus request; none:
  // the field neither registers nor takes the request.
  lumaro::NotificationCenter* notifications = nullptr;
};

}  // namespace kestrune
