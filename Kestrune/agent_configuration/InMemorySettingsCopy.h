#pragma once

// A settings store loaded from a copy of a domain's values, held in memory. Loading migrates
// older settings and undoes an interrupted voice trial; over a copy, neither reaches the stored
// domain, so reading the settings this way changes nothing. Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/PropertyList.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

class AppSettings;
class OnboardingSettingsStore;
class ProfileBindingStore;
class PublicDiagnosticEventSink;
class VoiceAudioSettingsStore;
struct AgentConfigurationContext;

class InMemorySettingsCopy final {
 public:
  // `values` absent: a domain that does not exist. The store's events go to `events`, which
  // outlives the copy like the context.
  InMemorySettingsCopy(const AgentConfigurationContext& context, PublicDiagnosticEventSink& events,
                       const std::optional<lumaro::platform::PropertyListDictionary>& values);
  InMemorySettingsCopy(const InMemorySettingsCopy&) = delete;
  InMemorySettingsCopy& operator=(const InMemorySettingsCopy&) = delete;
  ~InMemorySettingsCopy();

  // The loaded store's roles, read-only.
  const VoiceAudioSettingsStore& voiceAudio() const;
  const ProfileBindingStore& profiles() const;
  const OnboardingSettingsStore& onboarding() const;

 private:
  lumaro::platform::InMemoryDefaultsBackend backend_;
  lumaro::platform::UserDefaults defaults_;
  std::unique_ptr<AppSettings> settings_;
};

}  // namespace kestrune
