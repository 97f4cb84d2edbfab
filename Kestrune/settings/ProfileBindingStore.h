#pragma once

// The profiles-and-bindings part of the settings store: the registry of remotes with its
// selection, the button bindings (the unified list and the selected profile's tables, its
// mirrors) and the applications the user added. It owns their keys and is their one writer;
// the interaction settings that travel with a profile's tables belong to the interaction
// settings, which it reaches through its Services. The settings store owns it, loads what it
// keeps and then lets it observe its properties. Main queue only.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"

namespace lumaro::platform {
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class ButtonOverrides;
class ScrollRegionTargetStore;
class StoredJsonWriter;

class ProfileBindingStore final {
 public:
  // What the store asks of the settings beside it when its registry or bindings change.
  class Neighbours {
   public:
    virtual ~Neighbours() = default;
    // Gives a model that has no press timing one, from the profile's own settings when they
    // are valid; called when a profile takes a model.
    virtual void ensureGestureTiming(XiaomiRemoteModel model, const lumaro::Uuid& profileID) = 0;
    // A hold mode the button's binding can no longer run goes back to once.
    virtual void dropUnrunnableHoldMode(RemoteButton button) = 0;
    // Called at the end of resetBindings, for what a reset of the bindings also resets.
    virtual void bindingsReset() = 0;
    // Tells the interaction mode's subscribers of a change that can alter how the profile's
    // buttons behave (the selected one, or for a change of selection the one selected before).
    virtual void announceInteractionModeChange(const std::optional<lumaro::Uuid>& profileID) = 0;
  };
  // What the store works with; every one outlives the store.
  struct Services {
    lumaro::platform::UserDefaults& defaults;
    StoredJsonWriter& json;
    // Refreshed whenever the custom application profiles change.
    ScrollRegionTargetStore& scrollRegionTargets;
    // Identifiers of new profiles.
    lumaro::platform::RandomSource& random;
    // The press timings and hold modes of the selected profile, copied with its tables.
    lumaro::Published<RemoteButtonInteractionSettings>& interactionSettings;
    Neighbours& neighbours;
  };

  explicit ProfileBindingStore(Services services);
  ProfileBindingStore(const ProfileBindingStore&) = delete;
  ProfileBindingStore& operator=(const ProfileBindingStore&) = delete;

  // The action a button press binds to by default, single click only.
  static const std::map<RemoteButton, ButtonAction>& defaultBindings();
  // The default single-click actions with the given ones laid over them.
  static std::map<RemoteButton, ButtonAction> defaultBindingsOverlaid(
      const std::map<RemoteButton, ButtonAction>& bindings);

  // Button bindings: the unified list, and the tables of the selected profile (its mirrors),
  // each copied back into that profile after every change.
  lumaro::Published<std::vector<UnifiedButtonBinding>> unifiedBaseBindings;
  lumaro::Published<std::map<RemoteButton, ButtonAction>> buttonBindings{defaultBindings()};
  lumaro::Published<std::map<RemoteButton, CustomKeyboardShortcut>> buttonShortcuts;
  lumaro::Published<std::map<RemoteButton, lumaro::Uuid>> buttonApplicationProfileIDs;
  lumaro::Published<std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>>
      secondaryButtonBindings;
  lumaro::Published<std::map<RemoteButton, bool>> buttonRapidPressEnabled;

  // Applications the user added; the scroll regions follow the list
  // (ProfileBindingStoreCustomApplications.cpp). Entries are found by id, the first one first.
  lumaro::Published<std::vector<CustomApplicationProfile>> customApplicationProfiles;

  // The registry of remotes, one profile per remote, and the selected one (absent removes its
  // key). New profiles go at the end; every search takes the first match in list order. Only
  // selectRemoteProfile loads the selected profile's tables into the mirrors.
  lumaro::Published<std::vector<RemoteDeviceProfile>> remoteDeviceProfiles;
  lumaro::Published<std::optional<lumaro::Uuid>> selectedRemoteProfileID;

  // Loading: the mirrors and the applications as stored, installed directly without writes;
  // then, once every setting has its value, the store observes its properties.
  void installBindingMirrors(const RemoteDeviceMappings& stored);
  void installCustomApplicationProfiles(std::vector<CustomApplicationProfile> profiles);
  void observeStoredProperties();
  // Loads a stored profile's tables into the mirrors, each written twice: by its assignment
  // and once more after it, with the same text.
  void loadSelectedProfileMirrors(const RemoteDeviceMappings& mappings);
  // Keeps the bytes of a stored list that yielded no profile until the first save.
  void keepUnreadableStoredList(lumaro::Bytes stored);
  // The last write of loading: the profile list, unless an unreadable list waits for its backup.
  void storeLoadedRemoteProfiles();

  // Binding lookups (ProfileBindingStoreBindings.cpp). In the unified list a binding of no
  // profile is shared by every profile without its own; the first match in list order wins. A
  // profile id that no profile has is answered for the selected profile.
  // The stored binding of a profile: its own, else a shared one, else its tables.
  ConfiguredButtonAction configuredBaseAction(RemoteButton button, ButtonTrigger trigger,
                                              const std::optional<lumaro::Uuid>& profileID) const;
  // The same for the selected profile, whose tables are the mirrors.
  ConfiguredButtonAction configuredBaseAction(RemoteButton button, ButtonTrigger trigger) const;
  // What the selected profile executes: the override first, a shortcut action without a
  // shortcut disabled.
  ConfiguredButtonAction configuredAction(RemoteButton button, ButtonTrigger trigger) const;
  // The single-click action a profile executes, found the same way.
  ButtonAction action(RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const;
  // Whether the unified list binds the button and trigger for the profile (or for all).
  bool hasExplicitBaseBinding(RemoteButton button, ButtonTrigger trigger,
                              const std::optional<lumaro::Uuid>& profileID) const;
  bool allowsRapidPress(RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const;
  // What a device does now, as the bindings and hold modes of a new mapping profile.
  struct MappingProfileSnapshot {
    std::vector<UnifiedButtonBinding> bindings;
    std::map<std::string, std::string> holdModes;  // button raw value -> hold mode raw value
    friend bool operator==(const MappingProfileSnapshot&, const MappingProfileSnapshot&) = default;
  };
  // Only the buttons whose raw value `supports` accepts; the hold modes are the selected
  // profile's whatever the device.
  MappingProfileSnapshot mappingProfileSnapshot(
      const std::optional<lumaro::Uuid>& deviceID,
      const std::function<bool(std::string_view)>& supports) const;

  // Binding writers. Each mirror write is one assignment; none of the per-button writers
  // touches the unified list.
  // Makes this the one binding of the profile, button and trigger, at the end of the list; for
  // the selected profile also the mirrors', and a hold mode it can no longer run goes to once.
  void setBaseBinding(const ConfiguredButtonAction& configured, RemoteButton button,
                      ButtonTrigger trigger, const std::optional<lumaro::Uuid>& profileID);
  // setBaseBinding, then whether the stored list holds exactly that binding.
  bool writeBaseBinding(const ConfiguredButtonAction& configured, RemoteButton button,
                        ButtonTrigger trigger, const std::optional<lumaro::Uuid>& profileID);
  // Reassigns the stored unified list, and each mirror whose stored table differs from it (a
  // table that does not decode reads as a launch reads it: as none); false, changing nothing,
  // when no unified list decodes.
  bool reloadBaseMapping();
  void setAction(ButtonAction action, RemoteButton button);
  // Nothing removes the entry.
  void setShortcut(const std::optional<CustomKeyboardShortcut>& shortcut, RemoteButton button);
  // A double click or long press keeps the shortcut and application of its record, not its macro.
  void setAction(ButtonAction action, RemoteButton button, ButtonTrigger trigger);
  // For a double click or long press without a record, these two change nothing.
  void setShortcut(const std::optional<CustomKeyboardShortcut>& shortcut, RemoteButton button,
                   ButtonTrigger trigger);
  void setApplicationProfileID(const std::optional<lumaro::Uuid>& id, RemoteButton button,
                               ButtonTrigger trigger);
  // Only true flags are kept.
  void setAllowsRapidPress(bool allowed, RemoteButton button);
  // Gives the selected profile (or, with none, the mirrors) the default bindings; the shared
  // bindings stay for other profiles and are shadowed for it by bindings of its own.
  void resetBindings();
  // The mirror tables an imported or restored configuration brings: each assigned and written
  // once more, then copied into the selected profile. The unified list, when given, is assigned
  // after the shortcuts, as an imported configuration orders them.
  struct MirrorTables {
    std::map<RemoteButton, ButtonAction> bindings;
    std::map<RemoteButton, CustomKeyboardShortcut> shortcuts;
    std::map<RemoteButton, lumaro::Uuid> applicationProfileIDs;
    std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>> secondary;
    std::map<RemoteButton, bool> rapidPress;
    std::optional<std::vector<UnifiedButtonBinding>> unified;
  };
  void restoreMirrors(MirrorTables tables);
  // Copies the mirrors and interaction settings into the selected profile and saves the list;
  // nothing while stored settings or a profile are being loaded.
  void saveSelectedRemoteProfileMappings();
  // The same, also while loading.
  void copyMirrorsIntoSelectedProfile();

  // The overrides a feature answers for a button before the stored values; none until a feature
  // installs its own (null removes them). They outlive the settings or are removed first.
  void setButtonOverrides(const ButtonOverrides* overrides) { buttonOverrides_ = overrides; }
  const ButtonOverrides* buttonOverrides() const { return buttonOverrides_; }
  // The installed overrides' binding; none without overrides.
  std::optional<ConfiguredButtonAction> configuredActionOverride(
      const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
      ButtonTrigger trigger) const;
  // The installed overrides' hold mode; none without overrides.
  std::optional<std::string> interactionModeOverride(const std::optional<lumaro::Uuid>& profileID,
                                                     RemoteButton button) const;

  // Tells the interaction mode's subscribers the selected profile.
  void tellInteractionModeChanged() const;

  // Custom applications (ProfileBindingStoreCustomApplications.cpp). Nothing for no id.
  std::optional<CustomApplicationProfile> customApplicationProfile(
      const std::optional<lumaro::Uuid>& id) const;
  // Appended even when the id is taken; returns the id.
  lumaro::Uuid addCustomApplicationProfile(const CustomApplicationProfile& profile);
  // Replaces the first entry with its id; a newly recorded accessibility target ends its
  // pending transfer. An unknown id changes nothing.
  void updateCustomApplicationProfile(const CustomApplicationProfile& profile);
  // Removes every entry with the id, and its pending mark.
  void removeCustomApplicationProfile(const lumaro::Uuid& id);
  // Takes the id out of the pending list, which is written back sorted either way.
  void markPortableApplicationVerified(const lumaro::Uuid& id);
  // The ids of the entries brought from another computer whose accessibility target must be
  // recorded again, as stored (upper-case UUID texts).
  std::vector<std::string> portableTransferPendingApplications() const;
  // Writes the pending list as a restored snapshot brings it.
  void restorePortableTransferPendingApplications(const std::vector<std::string>& pending);
  // Announced after a mark or a removal, whether or not the pending list changed.
  lumaro::Signal<> portableTransferPendingChanged;

  // The remote registry (ProfileBindingStoreRegistry.cpp). Every change of a profile assigns the
  // whole list, which saves it.
  // The first profile with the selected id; nothing when none is selected or none has the id.
  std::optional<RemoteDeviceProfile> selectedRemoteProfile() const;
  // Selects a profile and loads its tables and interaction settings into the mirrors without
  // writing them back into it. The selected id, or an id of no profile, changes nothing.
  void selectRemoteProfile(const lumaro::Uuid& id);
  // Assigns a restored list and selection without copying the mirrors into the profile.
  void restoreRegistry(std::vector<RemoteDeviceProfile> profiles,
                       std::optional<lumaro::Uuid> selected);
  // The profile of a remote met over Bluetooth: the one with that identifier, else the first
  // unknown-model profile without one (which takes it), else a new one.
  lumaro::Uuid registerBluetoothRemote(const lumaro::Uuid& identifier);
  // The profile of a remote met over HID, by its fingerprint (hidRemoteFingerprint): the one
  // with it, else the selected profile or the first one when it has none (it takes it), else a
  // new one.
  lumaro::Uuid registerHIDRemote(const std::string& fingerprint);
  // The profile of the Chromecast voice remote: the first of that model, else the first bare
  // unknown-model profile (which becomes one), else a new one.
  lumaro::Uuid registerChromecastRemote();
  std::optional<lumaro::Uuid> profileID(const lumaro::Uuid& bluetoothIdentifier) const;
  std::optional<lumaro::Uuid> profileID(std::string_view hidFingerprint) const;
  // Leaves the fingerprint on the given profile only; nothing when no profile has the id.
  void bindHIDFingerprint(const std::string& fingerprint, const lumaro::Uuid& profileID);
  // Records the name the system reports for a remote (not one that only repeats its serial
  // number) and the custom name it gives; true when the profile changed.
  bool updateRemoteProfileSystemName(const lumaro::Uuid& profileID,
                                     const std::optional<std::string>& name,
                                     const std::optional<std::string>& serialNumber);
  // Records the identity token of the remote's serial number; true when the profile changed.
  bool updateRemoteProfileHardwareIdentity(const lumaro::Uuid& profileID,
                                           const std::optional<std::string>& serialNumber);
  // Records a recognised model (never unknown); a profile with the default mappings then takes
  // those of the selected profile of the same model.
  void updateRemoteProfileModel(const lumaro::Uuid& profileID, XiaomiRemoteModel model);
  // The model of the profile, or of the selected profile for nothing; nothing without one.
  std::optional<XiaomiRemoteModel> settingsModel(
      const std::optional<lumaro::Uuid>& profileID) const;
  // The position of the first profile that has the id or passes the test.
  std::optional<std::size_t> remoteProfileIndex(const std::optional<lumaro::Uuid>& id) const;
  std::optional<std::size_t> remoteProfileIndex(
      const std::function<bool(const RemoteDeviceProfile&)>& matches) const;

  // Folding the registry (ProfileBindingStoreDeduplication.cpp). Each returns the identifier of
  // every removed profile mapped to the one that absorbed it; entries can chain, so callers
  // follow them until an identifier that is no key. The mirrors are not reloaded.
  // Merges the profiles that share an identity; a preferred one survives, then the selected one.
  std::map<lumaro::Uuid, lumaro::Uuid> collapseDuplicateRemoteProfiles(
      const std::set<lumaro::Uuid>& preferredProfileIDs);
  // Joins the Bluetooth-side profile of a connected rc001 or rc003 into its HID-side profile
  // (active or selected), when the two are the only profiles of the model and may be one remote.
  std::map<lumaro::Uuid, lumaro::Uuid> reconcileComplementaryRemoteProfiles(
      const std::set<lumaro::Uuid>& connectedProfileIDs,
      const std::set<lumaro::Uuid>& activeHIDProfileIDs);

 private:
  void observeBindings();
  void observeCustomApplicationProfiles();
  void observeRemoteProfiles();
  template <class T, class Observer>
  void observe(lumaro::Published<T>& property, Observer observer) {
    observers_.push_back(property.onDidChange(std::move(observer)));
  }

  // Bindings (ProfileBindingStoreBindings.cpp).
  void saveBindings();
  void saveShortcuts();
  void saveButtonApplicationProfileIDs();
  void saveSecondaryBindings();
  void saveButtonRapidPressEnabled();
  // The unified list without the bindings of this profile, button and trigger.
  std::vector<UnifiedButtonBinding> unifiedBindingsWithout(
      const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
      ButtonTrigger trigger) const;
  // The first binding of the unified list for the profile (nothing: shared), button and trigger.
  std::optional<ConfiguredButtonAction> unifiedBinding(const std::optional<lumaro::Uuid>& profileID,
                                                       RemoteButton button,
                                                       ButtonTrigger trigger) const;
  // The profile with the id, unless the id is absent or the selected one (whose tables are the
  // mirrors); nothing when no profile has it.
  const RemoteDeviceProfile* unselectedProfile(const std::optional<lumaro::Uuid>& id) const;
  // The override's answer, else the stored binding; a shortcut action without a shortcut
  // disabled.
  ConfiguredButtonAction executedAction(const std::optional<lumaro::Uuid>& profileID,
                                        RemoteButton button, ButtonTrigger trigger) const;

  // Remote profiles (ProfileBindingStoreRegistry.cpp).
  // Writes the profile list; nothing while loading. The first save after a load that kept an
  // unreadable list first moves those bytes to "remoteDeviceProfilesUnreadableBackup".
  void saveRemoteDeviceProfiles();
  // Changes the profile at `index` and assigns the list, which saves it.
  void changeRemoteProfile(std::size_t index,
                           const std::function<void(RemoteDeviceProfile&)>& change);
  // Appends a profile and assigns the list; returns its id.
  lumaro::Uuid appendRemoteProfile(RemoteDeviceProfile profile);
  // A new unknown-model profile with a new id and the default mappings.
  RemoteDeviceProfile newRemoteProfile();
  // The mappings a new profile of the model starts with: the mirrors when nothing is selected,
  // the selected profile's when it has that model, else the defaults.
  RemoteDeviceMappings mappingsForNewRemote(XiaomiRemoteModel model) const;
  // Gives a profile with the default mappings those of the selected profile of the same model.
  void inheritMappingsIfCompatible(const lumaro::Uuid& profileID, XiaomiRemoteModel model);

  Services services_;
  bool isLoadingRemoteProfile_ = false;
  // The stored profile list that yielded no profile, kept until the first save.
  std::optional<lumaro::Bytes> unreadableStoredRemoteProfiles_;
  const ButtonOverrides* buttonOverrides_ = nullptr;
  // Carried from an assignment's announcement to its observer.
  std::optional<lumaro::Uuid> previouslySelectedProfileID_;
  // The writes of the registry, bindings and applications; declared last so that they end first.
  std::vector<lumaro::Subscription> observers_;
};

}  // namespace kestrune
