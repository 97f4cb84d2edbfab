// Staging, committing and rolling back a configure run. The whole application domain is copied
// into a throw-away suite, changed there through the settings store's own operations, stored and
// read back, and only then put in place of the domain in one replacement, with the domain as it
// was kept under the backup key until the replacement is stored. The backends write late, so
// each step that must be on disk before the next synchronises and fails the run when it cannot.

#include "Kestrune/agent_configuration/AgentConfigurationCommand.h"
#include "Kestrune/agent_configuration/InMemorySettingsCopy.h"
#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

using lumaro::platform::PropertyListDictionary;
using Failure = AgentConfigurationFailure;

// Reading back loads the settings once more; what that load reports was reported when the
// stage itself was loaded.
class DiscardedEvents final : public PublicDiagnosticEventSink {
 public:
  void record(const PublicDiagnosticEvent&) override {}
};

}  // namespace

lumaro::Expected<void, AgentConfigurationFailure> AgentConfigurationCommand::stageAndCommit(
    const StagedConfiguration& staged, const std::optional<PropertyListDictionary>& prior) {
  const std::string& domain = context_.applicationDomain;
  const std::string stageName = TemporaryUserDefaults::stagingSuitePrefix(domain) +
                                lumaro::platform::randomUuid(context_.random).uuidString();
  const auto stage = standard_.makeSuite(stageName);
  if (!stage) {
    return lumaro::unexpected(Failure::stagingDefaults);
  }
  stage->setPersistentDomain(prior.value_or(PropertyListDictionary{}), stageName);
  applyStagedConfiguration(*stage, staged);
  OnboardingSettingsStore::markAgentTrialPending(*stage);
  if (!stage->synchronize() || !readsBack(stage->persistentDomain(stageName), staged)) {
    rollBack(*stage, prior, /*domainWritten=*/false);
    return lumaro::unexpected(Failure::write);
  }

  // The backup must be stored before the replacement, so that a run stopped in between is
  // undone by the next one.
  standard_.set(kBackupKey, prior.value_or(PropertyListDictionary{}));
  if (!standard_.synchronize()) {
    rollBack(*stage, prior, /*domainWritten=*/true);
    return lumaro::unexpected(Failure::commit);
  }
  // The stage was copied before the backup key was written, so the replacement drops the key
  // with every other key the stage lacks.
  standard_.setPersistentDomain(
      stage->persistentDomain(stageName).value_or(PropertyListDictionary{}), domain);
  if (!standard_.synchronize() || !readsBack(standard_.persistentDomain(domain), staged)) {
    rollBack(*stage, prior, /*domainWritten=*/true);
    return lumaro::unexpected(Failure::commit);
  }
  discardStage(*stage);
  return {};
}

void AgentConfigurationCommand::applyStagedConfiguration(lumaro::platform::UserDefaults& stage,
                                                         const StagedConfiguration& staged) const {
  AppSettings settings(AppSettings::Services{stage, context_.scrollRegionTargets, context_.events,
                                             context_.random, context_.clock, context_.workspace});
  OnboardingSettingsStore& onboarding = settings.onboarding();
  if (onboarding.onboardingCompletedVersion.get() >= 1) {
    onboarding.discardOnboardingVoiceTrial();
    onboarding.onboardingCompletedVersion = 0;
    // Assigned, since setOnboardingStep ignores every step while onboarding counts as complete.
    onboarding.onboardingStep = OnboardingStep::voiceTest;
  }
  onboarding.setOnboardingControlSource(staged.source);
  onboarding.setOnboardingVoiceTool(staged.tool);
  onboarding.setOnboardingPreferredGesture(staged.plan.binding.gestureMode);
  onboarding.beginOnboardingVoiceTrial(staged.plan);
  settings.voiceAudio().selectedAudioDeviceUID = staged.deviceUID;
  onboarding.setOnboardingStep(OnboardingStep::voiceTest);
}

bool AgentConfigurationCommand::readsBack(const std::optional<PropertyListDictionary>& values,
                                          const StagedConfiguration& staged) const {
  if (!values) {
    return false;
  }
  // Without the flag, the application's next load would undo the staged trial.
  const auto pending = values->find(settings_key::onboardingAgentConfigurationPending);
  if (pending == values->end() || !pending->second.asBoolean()) {
    return false;
  }
  DiscardedEvents events;
  const InMemorySettingsCopy copy(context_, events, values);
  const OnboardingSettingsStore& onboarding = copy.onboarding();
  const VoiceAudioSettingsStore& voiceAudio = copy.voiceAudio();
  return onboarding.onboardingStep.get() == OnboardingStep::voiceTest &&
         onboarding.onboardingControlSource.get() == staged.source &&
         onboarding.onboardingVoiceTool.get() == staged.tool &&
         onboarding.stagedVoiceToolBinding.get() == staged.plan.binding &&
         voiceAudio.voiceKeyMode.get() == VoiceKeyMode::function &&
         voiceAudio.selectedAudioDeviceUID.get() == staged.deviceUID;
}

void AgentConfigurationCommand::discardStage(lumaro::platform::UserDefaults& stage) const {
  const std::string& name = stage.domainName();
  stage.removePersistentDomain(name);
  // Whatever the storage did with the removal, the file goes next.
  (void)stage.synchronize();
  TemporaryUserDefaults::removeSuite(context_.preferencesFolder, name);
}

void AgentConfigurationCommand::rollBack(lumaro::platform::UserDefaults& stage,
                                         const std::optional<PropertyListDictionary>& prior,
                                         bool domainWritten) {
  discardStage(stage);
  if (!domainWritten) {
    return;  // nothing of this run reached the domain
  }
  // One replacement (or a removal when there was no domain), which also drops the backup key.
  if (prior) {
    standard_.setPersistentDomain(*prior, context_.applicationDomain);
  } else {
    standard_.removePersistentDomain(context_.applicationDomain);
  }
  storeRestoredDomain();
}

}  // namespace kestrune
