// The onboarding's progress and choices, the voice-tool bindings and the voice-tool trial.

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

// Writes the raw value, or removes the key for none.
template <class E>
void storeRaw(lumaro::platform::UserDefaults& defaults, std::string_view key,
              const std::optional<E>& value) {
  if (value) {
    defaults.set(key, lumaro::toRaw(*value));
  } else {
    defaults.remove(key);
  }
}

}  // namespace

void AppSettings::observeOnboarding() {
  auto& defaults = services_.defaults;
  observe(onboardingCompletedVersion, [&defaults](std::int64_t version) {
    defaults.set(key::onboardingCompletedVersion, version);
  });
  auto raw = [this, &defaults](auto& property, std::string_view key) {
    observe(property,
            [&defaults, key](const auto& value) { storeRaw(defaults, key, std::optional(value)); });
  };
  raw(onboardingStep, key::onboardingStep);
  raw(onboardingRemoteAvailability, key::onboardingRemoteAvailability);
  raw(onboardingControlMethod, key::onboardingControlMethod);
  raw(onboardingControlSource, key::onboardingControlSource);
  observe(onboardingAppleRemoteGeneration, [&defaults](const auto& generation) {
    storeRaw(defaults, key::onboardingAppleRemoteGeneration, generation);
  });
  raw(onboardingVoiceTool, key::onboardingVoiceTool);
  raw(onboardingVoiceBindingPreference, key::onboardingVoiceBindingPreference);
  observe(onboardingPreferredGesture, [&defaults](const auto& gesture) {
    storeRaw(defaults, key::onboardingPreferredGesture, gesture);
  });
  observe(verifiedVoiceToolBinding, [this, &defaults](const auto& binding) {
    if (binding) {
      storeJson(key::verifiedVoiceToolBinding, encodedJson(*binding));
    } else {
      defaults.remove(key::verifiedVoiceToolBinding);
    }
  });
  // The staged binding has no observer: only the trial writes its key.
}

void AppSettings::restoreInterruptedOnboardingTrial(lumaro::platform::UserDefaults&) {
  // No voice-tool trial keeps a snapshot yet, so none can have been left open.
}

void AppSettings::loadOnboardingChoices(LoadRun&) {
  // The onboarding's choices keep their initial values until their load rules exist.
}

void AppSettings::loadOnboardingBindings(LoadRun&) {
  // The preferred gesture and the voice-tool bindings keep their initial values until their
  // load rules exist.
}

}  // namespace kestrune
