#pragma once

// What the applications page does with its profiles: which profile is shown (the user's choice
// as it stands, even one that names no profile, else the first), choosing and adding one, the
// focus strategy's writes, the remote buttons that open a profile and the jump to the mapping
// editor on one of them, and the removal with its confirmation. Every write re-reads the profile
// by its id and writes the whole changed copy, so a profile removed meanwhile stays removed. A
// role of the settings window over the applications page's state, the mapping page's and the
// settings store; it keeps no state of its own, and the window's roles own the one there is.
// Main queue only.

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/settings_window/ports/ApplicationsPageRecords.h"

namespace kestrune {

class ProfileBindingStore;
class KeyboardInjector;
class SettingsApplicationTargetPicker;
class SettingsMappingEditor;
class SettingsMappingPage;
struct SettingsApplicationsPage;
struct SettingsSectionState;

class SettingsApplicationProfiles final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsApplicationsPage& applications;
    SettingsSectionState& section;
    SettingsMappingPage& mapping;
    SettingsMappingEditor& editor;
    ProfileBindingStore& profiles;
    // Performs the test button's action; none: the test does nothing.
    KeyboardInjector* injector = nullptr;
  };

  explicit SettingsApplicationProfiles(Services services) : services_(services) {}

  // ---- The list ----

  // The profile shown as selected: the user's choice unchecked, else the first profile's id.
  std::optional<lumaro::Uuid> resolvedApplicationProfileID() const;
  // A row pressed: the profile is chosen and a running shortcut capture ends.
  void selectApplicationProfile(const lumaro::Uuid& profileID);
  // The add buttons: the application chooser runs, and the profile it answers is chosen as a
  // pressed row's is; nothing when it answers none.
  void addApplicationProfile(SettingsApplicationTargetPicker& chooser);

  // ---- The focus strategy ----

  // A focus option: the stored profile with the strategy, written even when it already has it;
  // then a running shortcut capture ends.
  void chooseApplicationFocusOption(const lumaro::Uuid& profileID,
                                    CustomApplicationFocusStrategy strategy);
  // The use-a-shortcut button: the stored profile focuses with its shortcut; nothing else.
  void useApplicationFocusShortcut(const lumaro::Uuid& profileID);
  // The back button: the stored profile focuses the recorded input (never none); then a running
  // shortcut capture ends.
  void leaveApplicationFocusShortcut(const lumaro::Uuid& profileID);
  // The test button: the application of the profile as shown is opened (or found in front) and
  // focused as its strategy says, at once, as a remote button bound to it would do it; the
  // outcome is only logged. A newer test, or any newer opening, stops this one's pending focus.
  void testApplicationProfile(const CustomApplicationProfile& shown);

  // ---- The bindings and the removal ----

  // The selected remote's base bindings that open the profile, by button then trigger.
  std::vector<ApplicationBindingRef> applicationBindings(
      const CustomApplicationProfile& profile) const;
  // A binding row: the mapping page opens on that button and trigger of the remote's own
  // mapping, with its context kept, no hold editor, every action shown and no save feedback.
  void openApplicationBinding(const ApplicationBindingRef& binding);
  // The remove button: the profile awaits confirmation.
  void requestApplicationRemoval(const CustomApplicationProfile& profile);
  // Whether the confirmation is shown for the profile: its removal awaits confirmation.
  bool awaitsApplicationRemoval(const CustomApplicationProfile& profile) const;
  // The confirmation closed without removing, by its cancel button or any other way.
  void cancelApplicationRemoval();
  // Removes the profile; the choice is cleared when it was this profile, the pending removal and
  // any shortcut capture always.
  void removeApplicationProfile(const CustomApplicationProfile& profile);

 private:
  // Writes the stored profile with the strategy; nothing when it is no longer stored.
  void writeFocusStrategy(const lumaro::Uuid& profileID, CustomApplicationFocusStrategy strategy);
  void endShortcutCapture();

  Services services_;
};

}  // namespace kestrune
