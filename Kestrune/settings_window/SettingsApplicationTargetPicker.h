#pragma once

// What the custom application target picker of a binding does: a profile card names that
// profile as the binding's application; the add button asks for an application with the open
// panel (a desktop entry on Linux) and names its profile, which it finds by the application's
// identifier and moves to the chosen location, or adds; the configure link opens the
// applications page on the profile. The bound action and every other field of the binding stay
// as they are; a cancelled panel, or an entry without an identifier, changes nothing. A role of
// the settings window over its mapping editor, the applications page's state and the settings
// store; it keeps no state of its own, and the window's roles own the one there is. Main queue
// only.

#include <filesystem>
#include <optional>
#include <vector>

#include "Foundation/Uuid.h"

namespace lumaro::platform {
class Alerts;
class RandomSource;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class ProfileBindingStore;
class SettingsMappingEditor;
class TextLookup;
struct SettingsApplicationsPage;
struct SettingsSectionState;
struct ShortcutEditingTarget;

class SettingsApplicationTargetPicker final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsMappingEditor& editor;
    SettingsApplicationsPage& applications;
    SettingsSectionState& section;
    ProfileBindingStore& profiles;
    // The panel's title and prompt.
    const TextLookup& texts;
    // Reads the chosen application's identifier and names.
    const lumaro::platform::Workspace& workspace;
    // Runs the open panel; none chooses nothing.
    lumaro::platform::Alerts* alerts = nullptr;
    // Makes the identifiers of new profiles.
    lumaro::platform::RandomSource& random;
    // Where installed applications are described, most important first: the panel starts in
    // the first that exists.
    std::vector<std::filesystem::path> applicationFolders{};
  };

  explicit SettingsApplicationTargetPicker(Services services) : services_(services) {}

  // Runs the open panel for one application and answers the identifier of its profile: the
  // first profile with the application's identifier, now at the chosen location, else a new one
  // named by the application's display name, its name or its file name without extension.
  // None for a cancelled panel or an application without an identifier.
  std::optional<lumaro::Uuid> pickCustomApplicationProfile();
  // A profile card: the binding names the profile.
  void chooseApplicationProfile(const ShortcutEditingTarget& target, const lumaro::Uuid& profileID);
  // The add button: the binding names the picked application's profile; nothing when none.
  void addApplication(const ShortcutEditingTarget& target);
  // The configure link: the applications page with the profile's detail.
  void openApplicationConfiguration(const lumaro::Uuid& profileID);

 private:
  void saveProfile(const ShortcutEditingTarget& target, const lumaro::Uuid& profileID);

  Services services_;
};

}  // namespace kestrune
