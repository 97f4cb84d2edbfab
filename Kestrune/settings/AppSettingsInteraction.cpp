// Interaction settings, hold modes and press timings: their stored forms and the migrations of
// values written by older versions.

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"

namespace kestrune {

namespace key = settings_key;

void AppSettings::observeInteraction() {
  // A change of hold modes, not of the times alone, alters how buttons behave.
  observers_.push_back(
      interactionSettings.onWillChange([this](const RemoteButtonInteractionSettings& incoming) {
        const auto& current = interactionSettings.get();
        interactionModesChanging_ = incoming.modes != current.modes ||
                                    incoming.migratedRepeatButtons != current.migratedRepeatButtons;
      }));
  observe(interactionSettings, [this](const RemoteButtonInteractionSettings& settings) {
    if (interactionModesChanging_) {
      interactionModeChanged();
    }
    storeJson(key::interactionSettings, encodedJson(settings));
    saveSelectedRemoteProfileMappings();
  });
  observe(buttonGestureTimingsByModel, [this](const auto& timings) {
    storeJson(key::buttonGestureTimingsByModel, encodedJson(timings));
  });
  observe(buttonGestureLearningsByModel, [this](const auto& learnings) {
    storeJson(key::buttonGestureLearningsByModel, encodedJson(learnings));
  });
}

void AppSettings::ensureGestureTiming(XiaomiRemoteModel /*model*/,
                                      const lumaro::Uuid& /*profileID*/) {
  // A model named after loading gets no timing of its own until one is taken from its profile.
}

RemoteDeviceProfile AppSettings::migratingButtonInteraction(RemoteDeviceProfile profile) {
  // Profiles keep the interaction settings they were stored with until the hold-mode migration
  // gives the older ones theirs.
  return profile;
}

std::map<std::string, RemoteButtonGestureTiming> AppSettings::migratedGestureTimings(
    std::map<std::string, RemoteButtonGestureTiming> timings,
    const std::vector<RemoteDeviceProfile>& /*profiles*/,
    const std::optional<lumaro::Uuid>& /*selectedProfileID*/) {
  // Models without a timing keep none until the timings are completed from the profiles.
  return timings;
}

}  // namespace kestrune
