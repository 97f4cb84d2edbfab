#include "Kestrune/agent_configuration/InMemorySettingsCopy.h"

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

}  // namespace kestrune
