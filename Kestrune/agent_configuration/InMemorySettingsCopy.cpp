#include "Kestrune/agent_configuration/InMemorySettingsCopy.h"

#include <utility>

#include "Kestrune/agent_configuration/AgentConfigurationContext.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

InMemorySettingsCopy::InMemorySettingsCopy(
    const AgentConfigurationContext& context, PublicDiagnosticEventSink& events,
    const std::optional<lumaro::platform::PropertyListDictionary>& values)
    : defaults_(backend_, context.applicationDomain) {
  if (values) {
    defaults_.setPersistentDomain(*values, context.applicationDomain);
  }
  settings_ = std::make_unique<AppSettings>(
      AppSettings::Services{defaults_, context.scrollRegionTargets, events, context.random,
                            context.clock, context.workspace});
}

InMemorySettingsCopy::~InMemorySettingsCopy() = default;

const VoiceAudioSettingsStore& InMemorySettingsCopy::voiceAudio() const {
  return std::as_const(*settings_).voiceAudio();
}

const ProfileBindingStore& InMemorySettingsCopy::profiles() const {
  return std::as_const(*settings_).profiles();
}

const OnboardingSettingsStore& InMemorySettingsCopy::onboarding() const {
  return std::as_const(*settings_).onboarding();
}

}  // namespace kestrune
