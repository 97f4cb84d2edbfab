#pragma once

// What the binding editor of one button and trigger does when its controls are used: the filter
// chips, the basic-keys header's way to the custom shortcuts, the link to the applications page,
// choosing an action, the disable switch, and the inline shortcut editor's record, cancel,
// clear, capture, start failure and picker choice, with its presentation line. Every binding
// goes through SettingsMappingEditor::saveMappingBinding, which changes only the fields a control
// is about. One recording runs at a time in the window: starting one here ends the applications
// page's, and hiding the window ends both (a window outlives its closing, so a recording left
// running would keep swallowing the keyboard). A role of the settings window over the mapping
// and applications pages' state; it keeps none of its own. Log lines go through
// lumaro::writeLog. Main queue only.

#include <optional>
#include <string>

#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/settings_window/MappingActionFilter.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::platform {
class Accessibility;
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

class SettingsMappingEditor;
class SettingsMappingPage;
struct ConfiguredButtonAction;
struct CustomKeyboardShortcut;
struct SettingsApplicationsPage;
struct SettingsSectionState;

class SettingsMappingBindingEditor final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsMappingPage& page;
    SettingsMappingEditor& editor;
    SettingsApplicationsPage& applications;
    SettingsSectionState& section;
    lumaro::MainQueue& mainQueue;
    // Makes the navigation identifiers.
    lumaro::platform::RandomSource& random;
    // Asked, with its prompt, after a recording failed for want of trust; none asks nothing.
    lumaro::platform::Accessibility* accessibility = nullptr;
  };

  explicit SettingsMappingBindingEditor(Services services) : services_(services) {}
  ~SettingsMappingBindingEditor() { scope_.end(); }
  SettingsMappingBindingEditor(const SettingsMappingBindingEditor&) = delete;
  SettingsMappingBindingEditor& operator=(const SettingsMappingBindingEditor&) = delete;

  // ---- The action picker ----

  // A chip: another filter is selected and the page asked to scroll; the selected one does
  // nothing.
  void selectMappingFilter(MappingActionFilter filter);
  // The basic-keys header's button: both recordings end, a new navigation identifier is made,
  // the custom shortcuts are shown (the page asked to scroll), and the request is logged under
  // that identifier.
  void openCustomShortcutsFromBasicKeys();
  // The focus-input link: the applications page.
  void openApplicationsPage();
  // A card (or the focus-input card): the custom shortcut starts a recording for the target and
  // writes nothing; any other action replaces only the binding's action and ends a recording.
  // The applications page's recording ends either way.
  void selectMappingAction(const ShortcutEditingTarget& target, ButtonAction action);
  // The disable switch: the binding's action becomes disabled, or escape when switched off;
  // both recordings end.
  void setMappingBindingDisabled(const ShortcutEditingTarget& target, bool disabled);

  // ---- The inline shortcut editor ----

  // Record: the applications page's recording and the last feedback go, then the target listens.
  void startShortcutRecording(const ShortcutEditingTarget& target);
  // Cancel: listening ends; nothing is written and the feedback stays.
  void cancelShortcutRecording();
  // Clear: the shortcut is removed (a custom shortcut binding becomes disabled) and the feedback
  // goes.
  void clearShortcut(const ShortcutEditingTarget& target);
  // A recorded shortcut becomes the target's custom shortcut; success is reported under the
  // target's editor and listening ends.
  void shortcutCaptured(const ShortcutEditingTarget& target,
                        const CustomKeyboardShortcut& shortcut);
  // A recording that could not start: logged, reported under the target's editor, listening
  // ends; without trust the system is asked to show its prompt.
  void shortcutCaptureFailed(const ShortcutEditingTarget& target,
                             ShortcutCaptureStartFailure failure);
  // A shortcut chosen on the keyboard picker becomes the target's custom shortcut; the feedback
  // goes, listening is left as it is.
  void shortcutPicked(const ShortcutEditingTarget& target, const CustomKeyboardShortcut& shortcut);
  // The editor was shown, or its navigation identifier changed while shown: a main-queue post
  // logs the completion of the request under the identifier current now.
  void shortcutEditorPresented();

  // ---- The macro choices ----

  // A macro card: the binding in force with the macro as its action (its shortcut and
  // application kept) is written, even when it is already the binding.
  void chooseMappingMacro(const ShortcutEditingTarget& target,
                          const ConfiguredButtonAction& configured, const std::string& macroID);
  // Manage macros: the combinations chip, an empty macro search, and the macros section.
  void manageMappingMacros();

  // ---- The window ----

  // The window is hidden: both recordings end as a cancel would.
  void endShortcutCaptures();

 private:
  void saveAction(const ShortcutEditingTarget& target, ButtonAction action);
  void saveShortcut(const ShortcutEditingTarget& target, const CustomKeyboardShortcut& shortcut);

  Services services_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_{services_.mainQueue};
};

}  // namespace kestrune
