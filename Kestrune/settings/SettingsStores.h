#pragma once

// The settings store's role stores, handed to a reader of several of them without the store
// itself: a file that takes this handle includes the headers of the stores it reads, and none of
// the others. AppSettings converts to it; the handle refers into the store and does not outlive it.

#include <string>
#include <vector>

#include "Foundation/Signal.h"

namespace kestrune {

class ConfigurationExchange;
class GeneralPreferencesStore;
class InteractionSettingsStore;
class OnboardingSettingsStore;
class ProfileBindingStore;
class UsageStatisticsStore;
class VoiceAudioSettingsStore;

class SettingsStores {
 public:
  struct Parts {
    VoiceAudioSettingsStore& voiceAudio;
    GeneralPreferencesStore& preferences;
    ProfileBindingStore& profiles;
    InteractionSettingsStore& interaction;
    UsageStatisticsStore& usage;
    OnboardingSettingsStore& onboarding;
    ConfigurationExchange& configuration;
    lumaro::Signal<>& objectWillChange;
    lumaro::Published<std::vector<std::string>>& corruptedSettingKeys;
  };

  explicit SettingsStores(Parts parts)
      : objectWillChange(parts.objectWillChange),
        corruptedSettingKeys(parts.corruptedSettingKeys),
        parts_(parts) {}

  VoiceAudioSettingsStore& voiceAudio() const { return parts_.voiceAudio; }
  GeneralPreferencesStore& preferences() const { return parts_.preferences; }
  ProfileBindingStore& profiles() const { return parts_.profiles; }
  InteractionSettingsStore& interaction() const { return parts_.interaction; }
  UsageStatisticsStore& usage() const { return parts_.usage; }
  OnboardingSettingsStore& onboarding() const { return parts_.onboarding; }
  ConfigurationExchange& configuration() const { return parts_.configuration; }

  // Raised before any published setting changes, whoever assigns it.
  lumaro::Signal<>& objectWillChange;
  // The keys whose stored values were unusable at load (AppSettings.h).
  lumaro::Published<std::vector<std::string>>& corruptedSettingKeys;

 private:
  Parts parts_;
};

}  // namespace kestrune
