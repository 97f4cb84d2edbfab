// Following another process's change of the user defaults: the command-line agent configures the
// application beside a running copy, whose store then reads the keys it changed again, by the
// rules loading uses, and assigns what differs. The registry of remotes with its selection and
// binding mirrors, the interaction settings, timings and learnings, the custom applications, the
// usage statistics and the continuous-recording experiment do not follow: loading derives them
// from several keys and migrates them, only the running application changes them, and its next
// change of one is laid over the file key by key as before.

#include <string>
#include <vector>

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/AppSettingsStoredValues.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

using stored_values::ChangedKeys;
using stored_values::storedJson;

void adoptChangedOnboardingBindings(AppSettings& settings, const ChangedKeys& changed) {
  using stored_values::adopt;
  const auto& defaults = settings.defaults();
  if (changed(key::onboardingPreferredGesture)) {
    adopt(settings.onboarding().onboardingPreferredGesture,
          stored_values::onboardingPreferredGesture(defaults));
  }
  if (changed(key::verifiedVoiceToolBinding)) {
    if (auto binding =
            storedJson(defaults, key::verifiedVoiceToolBinding, &decodedVoiceToolUserBinding)) {
      adopt(settings.onboarding().verifiedVoiceToolBinding, std::move(*binding));
    }
  }
  if (changed(key::stagedVoiceToolBinding)) {
    if (auto binding =
            storedJson(defaults, key::stagedVoiceToolBinding, &decodedVoiceToolUserBinding)) {
      adopt(settings.onboarding().stagedVoiceToolBinding, std::move(*binding));
    }
  }
}

}  // namespace

void AppSettings::adoptStoredChanges(const std::vector<std::string>& keys) {
  const ChangedKeys changed(keys);
  voiceAudio_.adoptStoredChanges(keys);
  preferences_.adoptStoredChanges(keys);
  if (changed.any({key::onboardingCompletedVersion, key::onboardingStep,
                   key::onboardingRemoteAvailability, key::onboardingControlMethod,
                   key::onboardingControlSource, key::onboardingAppleRemoteGeneration,
                   key::onboardingVoiceTool, key::onboardingVoiceBindingPreference})) {
    onboarding_.adoptStoredChoices();
  }
  adoptChangedOnboardingBindings(*this, changed);
}

}  // namespace kestrune
