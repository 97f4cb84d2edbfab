#pragma once

// The interaction part of the settings store: the selected profile's press timings and hold
// modes, the press timing and learned timing of each remote model, and the snapshot a button
// press reads. It owns their keys ("buttonInteractionSettings", "buttonGestureTimingsByModel",
// "buttonGestureLearningsByModel") and is their one writer. The remote profiles, their selection
// and their bindings belong to the profile registry, which the store reads through Profiles and
// which copies the interaction settings into the selected profile. The settings store owns it,
// loads its values and lets it observe them. Main queue only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace lumaro::platform {
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class InteractionSettingsStore final {
 public:
  // What the store asks the profile registry; it answers as the settings store's own lookups do.
  class ProfileQueries {
   public:
    // The stored binding of a profile (the selected one for nothing), before any override.
    virtual ConfiguredButtonAction configuredBaseAction(
        RemoteButton button, ButtonTrigger trigger,
        const std::optional<lumaro::Uuid>& profileID) const = 0;
    // The model of the profile, or of the selected profile for nothing; nothing without one.
    virtual std::optional<XiaomiRemoteModel> settingsModel(
        const std::optional<lumaro::Uuid>& profileID) const = 0;
    // The installed button overrides' answers; none without overrides.
    virtual std::optional<ConfiguredButtonAction> configuredActionOverride(
        const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
        ButtonTrigger trigger) const = 0;
    virtual std::optional<std::string> interactionModeOverride(
        const std::optional<lumaro::Uuid>& profileID, RemoteButton button) const = 0;

   protected:
    ~ProfileQueries() = default;
  };
  // The profile registry's values that a press snapshot reads: the store forgets what it kept of
  // a snapshot whenever one of them is assigned. They outlive the store.
  struct Profiles {
    const ProfileQueries& queries;
    const lumaro::Published<std::vector<RemoteDeviceProfile>>& remoteDeviceProfiles;
    const lumaro::Published<std::optional<lumaro::Uuid>>& selectedRemoteProfileID;
    const lumaro::Published<std::vector<UnifiedButtonBinding>>& unifiedBaseBindings;
    const lumaro::Published<std::map<RemoteButton, ButtonAction>>& buttonBindings;
    const lumaro::Published<std::map<RemoteButton, CustomKeyboardShortcut>>& buttonShortcuts;
    const lumaro::Published<std::map<RemoteButton, lumaro::Uuid>>& buttonApplicationProfileIDs;
    const lumaro::Published<
        std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>>&
        secondaryButtonBindings;
  };
  struct Services {
    lumaro::platform::UserDefaults& defaults;
    // The operation ids of the log lines.
    lumaro::platform::RandomSource& random;
    Profiles profiles;
  };

  explicit InteractionSettingsStore(Services services);
  InteractionSettingsStore(const InteractionSettingsStore&) = delete;
  InteractionSettingsStore& operator=(const InteractionSettingsStore&) = delete;

  // Press timings and hold modes of the selected profile.
  lumaro::Published<RemoteButtonInteractionSettings> interactionSettings;
  // Press timing and learned timing per remote model raw value ("unknown" never a key).
  lumaro::Published<std::map<std::string, RemoteButtonGestureTiming>> buttonGestureTimingsByModel;
  lumaro::Published<std::map<std::string, StoredButtonGestureLearning>>
      buttonGestureLearningsByModel;

  // Loading. Before the settings store loads anything: the kept parts of press snapshots are
  // forgotten ahead of every other observer of what they read.
  void watchStoredInteractionInputs();
  // From here on every assignment writes its key.
  void observeStoredProperties();
  // The last word of a load on the interaction settings: their key written once more.
  void writeLoadedInteractionSettings();

  // Told the selected profile (or, for a change of selection, the one selected before) after a
  // change that can alter how that profile's buttons behave.
  lumaro::Signal<std::optional<lumaro::Uuid>>& interactionModeChanged() {
    return interactionModeChanged_;
  }
  // Tells the interaction mode's subscribers the selected profile.
  void tellInteractionModeChanged() const;

  // Hold modes.
  // The selected profile's mode of a button; a hold-down mode off left and right becomes once.
  void setHoldMode(RemoteButtonHoldMode mode, RemoteButton button);
  // setHoldMode for the selected profile (false at once for another), then whether the stored
  // settings hold exactly the requested mode.
  bool writeHoldMode(RemoteButtonHoldMode mode, RemoteButton button,
                     const std::optional<lumaro::Uuid>& profileID);
  // Reassigns the stored interaction settings; false, changing nothing, when none decode.
  bool reloadBaseHoldModes();
  // A hold mode the button's binding can no longer run goes back to once.
  void dropUnrunnableHoldMode(RemoteButton button);

  // Timings and learnings.
  // A profile's settings (the selected one's for nothing) with its model's press timing.
  RemoteButtonInteractionSettings buttonInteractionSettings(
      const std::optional<lumaro::Uuid>& profileID) const;
  // The model's timing, the default one for unknown or none stored.
  RemoteButtonGestureTiming buttonGestureTiming(XiaomiRemoteModel model) const;
  // Stores a valid timing of a known model, with its log line; anything else is ignored.
  void setButtonGestureTiming(const RemoteButtonGestureTiming& timing, XiaomiRemoteModel model);
  std::optional<StoredButtonGestureLearning> buttonGestureLearning(XiaomiRemoteModel model) const;
  void setButtonGestureLearning(const StoredButtonGestureLearning& learning,
                                XiaomiRemoteModel model);
  // Gives a model that has no press timing one, taken from the profile's own settings when
  // they are valid; called when a profile takes a model.
  void ensureGestureTiming(XiaomiRemoteModel model, const lumaro::Uuid& profileID);

  // What a press of the button does now (nothing for the selected profile). `opaque` tells whether
  // something outside these bindings handles a trigger; it may be asked several times and must have
  // no side effects. Without it no trigger is opaque.
  RemoteButtonInteractionSnapshot interactionSnapshot(
      RemoteButton button, const std::optional<lumaro::Uuid>& profileID,
      const std::function<bool(ButtonTrigger)>& opaque = {}) const;

  // Migrations of values older versions wrote.
  // A profile without interaction settings gets those of the current form: 300/550 ms and, but
  // for the Chromecast remote, repeatSingle (listed as migrated) on each navigation and volume
  // button whose single click (`defaultBindings` where the profile binds none) can repeat and
  // whose other triggers are disabled.
  static RemoteDeviceProfile migratingButtonInteraction(
      RemoteDeviceProfile profile, const std::map<RemoteButton, ButtonAction>& defaultBindings);
  // The timings completed from the profiles' own valid times, the selected profile first; a
  // model's first profile decides.
  static std::map<std::string, RemoteButtonGestureTiming> migratedGestureTimings(
      std::map<std::string, RemoteButtonGestureTiming> timings,
      const std::vector<RemoteDeviceProfile>& profiles,
      const std::optional<lumaro::Uuid>& selectedProfileID);

 private:
  // The part of a press snapshot that the stored settings alone decide: the button's settings,
  // its three stored bindings as executed (single click, double click, long press) and its
  // model's earliest first repeat. Kept per button and profile until a property it reads is
  // assigned, so that the repeat ticks of a held button read it without looking it up again.
  struct StoredInteraction {
    RemoteButton button;
    std::optional<lumaro::Uuid> profileID;
    RemoteButtonInteractionSettings settings;
    std::array<ConfiguredButtonAction, 3> bindings;
    std::optional<std::int64_t> repeatSingleStartMilliseconds;
  };
  const StoredInteraction& storedInteraction(RemoteButton button,
                                             const std::optional<lumaro::Uuid>& profileID) const;
  // The profile with the id; nothing for no id or when no profile has it.
  const RemoteDeviceProfile* profile(const std::optional<lumaro::Uuid>& id) const;
  // Writes the interaction settings' JSON text, encoding them only when they changed.
  void writeInteractionSettings(const RemoteButtonInteractionSettings& settings);

  Services services_;
  lumaro::Signal<std::optional<lumaro::Uuid>> interactionModeChanged_;
  bool interactionModesChanging_ = false;
  // The interaction settings last written and their JSON text (nothing: they did not encode),
  // so that settings written again unchanged are not encoded again: a load writes the stored
  // settings and then those of the selected profile, which are most often the same.
  std::optional<std::pair<RemoteButtonInteractionSettings, std::optional<std::string>>>
      writtenInteractionSettings_;
  // Filled by storedInteraction(), emptied by any assignment of what it read.
  mutable std::vector<StoredInteraction> storedInteractions_;
  // The writes of the settings and the forgetting of kept snapshots; declared last so that
  // they end first.
  std::vector<lumaro::Subscription> observers_;
};

}  // namespace kestrune
