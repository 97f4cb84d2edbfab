#pragma once

// The mapping page's choice of the mapping it edits and the saving of that mapping as a new named
// profile, both behind the macro feature's mapping-profile flag: the profiles of the selected
// remote as the hook lists them, the chips' choice, the toolbar's reactions while it is shown
// (feedback that no longer applies is dropped, an edited profile that disappears gives way to the
// base mapping, and every change the settings or the hook announce is followed, one main-queue
// turn later, by a check of the pending hold retry), and the save-as-profile sheet's request,
// name, scope and save. A successful save edits the new profile. Creations are logged as a
// "BUTTON CONFIGURATION" pair joined by one operation identifier (an upper-case random UUID)
// through lumaro::writeLog; their outcome is a notice of the window's notice centre. A role of
// the settings window over the mapping page's state; it keeps only the values its reactions
// compare against. Main queue only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/settings_window/ButtonMappingSaveState.h"
#include "Kestrune/settings_window/ports/MappingPageRecords.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::platform {
class RandomSource;
}

namespace kestrune {

class LocalizationStore;
class MacroFeatureCatalog;
class MacroFeatureIntegration;
class NoticeCenter;
class ProfileBindingStore;
class SettingsMappingEditor;
class SettingsMappingPage;

// The name a new profile of the base mapping is offered: `stem`, a blank and the smallest number
// from 1 up that no listed profile is named with.
std::string proposedMappingProfileName(const std::vector<ButtonMappingProfile>& profiles,
                                       std::string_view stem);

class SettingsMappingProfiles final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsMappingPage& page;
    SettingsMappingEditor& editor;
    // The selected remote and the mapping the profile is saved from.
    const ProfileBindingStore& profiles;
    // Raised before any setting changes: a hold retry may have gone stale with it.
    lumaro::Signal<>& settingsWillChange;
    // Its flags, its import generation and its change announcements.
    MacroFeatureIntegration& macroFeature;
    // The hook's mapping profiles, profile-owned buttons and profile creation.
    MacroFeatureCatalog& catalog;
    const LocalizationStore& texts;
    lumaro::MainQueue& mainQueue;
    // Makes creation and operation identifiers.
    lumaro::platform::RandomSource& random;
    // Shows the creation's outcome; none shows nothing.
    NoticeCenter* notices = nullptr;
  };

  explicit SettingsMappingProfiles(Services services) : services_(services) {}
  ~SettingsMappingProfiles();
  SettingsMappingProfiles(const SettingsMappingProfiles&) = delete;
  SettingsMappingProfiles& operator=(const SettingsMappingProfiles&) = delete;

  // ---- The toolbar ----

  // The selected remote's profiles, as the hook lists them.
  std::vector<ButtonMappingProfile> mappingProfiles() const;
  // A chip: the mapping edited becomes the profile (none: the base mapping), and the save
  // feedback goes, even when it was already edited.
  void chooseMappingProfile(const std::optional<lumaro::Uuid>& profileID);

  // The toolbar enters the window: its reactions run from now on, each when its value really
  // changes. It leaves: none runs until it is shown again.
  void toolbarShown();
  void toolbarHidden();
  bool isToolbarShown() const { return !whileShown_.empty(); }

  // ---- Saving the mapping as a profile ----

  // The rows of buttons a profile covers: the profile-owned buttons in declaration order, the
  // four arrows as one row.
  std::vector<ButtonProfileScopeItem> profileScopeItems() const;
  // Opens the sheet for the mapping being edited, replacing any pending request.
  void beginSavingMappingProfile();
  // The sheet's name field: the pending request's name (the sheet's own when none is pending);
  // a name typed while none is pending is dropped.
  std::string mappingProfileCreationName(const ButtonMappingProfileCreation& sheet) const;
  void setMappingProfileCreationName(std::string name);
  // Save is offered while that name holds more than white space and line breaks.
  bool canSaveMappingProfile(const ButtonMappingProfileCreation& sheet) const;
  // Cancel, or the sheet closed otherwise: no request is pending.
  void cancelSavingMappingProfile();
  // Save of the sheet carrying `creation`: the sheet closes without a word when it is no longer
  // the pending one or the remote or edited mapping changed meanwhile; stays open for an empty
  // name; otherwise the hook creates the profile and the sheet closes, the outcome logged and
  // shown (a success edits the new profile).
  void saveMappingAsProfile(const ButtonMappingProfileCreation& creation);

 private:
  void selectedRemoteMayHaveChanged();
  void editingTargetMayHaveChanged();
  void profilesMayHaveChanged();
  void checkHoldRetryLater();
  std::vector<lumaro::Uuid> listedProfileIDs() const;

  Services services_;
  // What the reactions last saw, to run only on a real change.
  std::optional<lumaro::Uuid> seenRemoteID_;
  std::optional<std::string> seenTargetID_;
  std::optional<RemoteButton> seenTargetButton_;
  std::optional<RemoteButton> seenHoldButton_;
  std::vector<lumaro::Uuid> seenProfileIDs_;
  std::int64_t seenImportGeneration_ = 0;
  // A hold retry check is already posted.
  bool holdRetryCheckPosted_ = false;
  std::vector<lumaro::Subscription> whileShown_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_{services_.mainQueue};
};

}  // namespace kestrune
