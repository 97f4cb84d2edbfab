#include "Kestrune/agent_configuration/AgentConfigurationCommand.h"

#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/agent_configuration/InMemorySettingsCopy.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace kestrune {

namespace {

using Result = AgentConfigurationResult;
using Status = AgentConfigurationResult::Status;

template <class E>
std::optional<std::string> rawText(E value) {
  return std::string(lumaro::toRaw(value));
}

// The application's domain could not be read (its file cannot be parsed or read): nothing is
// decided over settings that are not there, and the file is left to the application, which
// sets it aside and tells the user.
Result settingsUnreadable() {
  return {.status = Status::failed, .reason = "settings_unreadable"};
}

// "real_voice_test", then the permissions still missing.
std::vector<std::string> remainingAfterStaging(std::vector<std::string> missing) {
  missing.insert(missing.begin(), "real_voice_test");
  return missing;
}

}  // namespace

AgentConfigurationCommand::AgentConfigurationCommand(const AgentConfigurationContext& context)
    : context_(context), standard_(context.defaults, context.applicationDomain) {}

AgentConfigurationResult AgentConfigurationCommand::configure(const Options& options) {
  if (standard_.loadError()) {
    return settingsUnreadable();
  }
  recoverInterruptedConfigurationIfNeeded();
  const auto prior = standard_.persistentDomain(context_.applicationDomain);
  const InMemorySettingsCopy current(context_, context_.events, prior);

  const auto candidates = connectedRemoteCandidates(current.profiles());
  if (candidates.empty()) {
    return {.status = Status::notFound, .reason = "connected_remote", .remaining = {"remote"}};
  }
  const auto sourceChoice = chooseControlSource(
      options.controlSource, current.profiles().selectedRemoteProfile(), candidates);
  if (const auto* open = std::get_if<OpenChoice>(&sourceChoice)) {
    return {
        .status = Status::needsChoice, .reason = "control_source", .candidates = open->candidates};
  }
  const auto source = std::get<OnboardingControlSource>(sourceChoice);

  const auto toolChoice =
      chooseVoiceTool(options.voiceTool, current.onboarding().onboardingVoiceTool.get());
  if (const auto* open = std::get_if<OpenChoice>(&toolChoice)) {
    return {.status = Status::needsChoice,
            .reason = "voice_tool",
            .controlSource = rawText(source),
            .candidates = open->candidates};
  }
  const auto tool = std::get<OnboardingVoiceTool>(toolChoice);

  const auto device = supportedAudioDevice();
  if (!device) {
    return {.status = Status::notFound,
            .reason = "audio_device",
            .controlSource = rawText(source),
            .voiceTool = rawText(tool),
            .remaining = {"audio_device"}};
  }
  const auto plan = OnboardingVoicePairingPlan::resolve(tool, source, std::nullopt, std::nullopt,
                                                        /*forceFunctionKey=*/true);
  if (!plan) {
    return {.status = Status::failed,
            .reason = "pairing_plan",
            .controlSource = rawText(source),
            .voiceTool = rawText(tool)};
  }

  const auto gesture = rawText(plan->binding.gestureMode);
  if (auto committed = stageAndCommit({source, tool, *plan, device->uid}, prior); !committed) {
    const auto failure = committed.error();
    return {
        .status = Status::failed,
        .reason = rawText(failure),
        .controlSource = rawText(source),
        .voiceTool = rawText(tool),
        .gesture = failure == AgentConfigurationFailure::stagingDefaults ? std::nullopt : gesture};
  }
  auto missing = missingPermissionReasons();
  const bool granted = missing.empty();
  return {.status = granted ? Status::configured : Status::permissionRequired,
          .reason = granted ? std::nullopt : std::optional<std::string>("permissions"),
          .controlSource = rawText(source),
          .voiceTool = rawText(tool),
          .gesture = gesture,
          .remaining = remainingAfterStaging(std::move(missing))};
}

AgentConfigurationResult AgentConfigurationCommand::verify() const {
  if (standard_.loadError()) {
    return settingsUnreadable();
  }
  const InMemorySettingsCopy current(context_, context_.events,
                                     standard_.persistentDomain(context_.applicationDomain));
  const OnboardingSettingsStore& onboarding = current.onboarding();
  const VoiceAudioSettingsStore& voiceAudio = current.voiceAudio();
  const auto& binding = onboarding.stagedVoiceToolBinding.get();
  if (!binding || onboarding.onboardingStep.get() != OnboardingStep::voiceTest ||
      voiceAudio.voiceKeyMode.get() != VoiceKeyMode::function ||
      voiceAudio.selectedAudioDeviceUID.get().empty()) {
    return {.status = Status::failed, .reason = "staged_configuration_missing"};
  }
  auto missing = missingPermissionReasons();
  return {.status = missing.empty() ? Status::configured : Status::permissionRequired,
          .controlSource = rawText(onboarding.onboardingControlSource.get()),
          .voiceTool = rawText(binding->tool),
          .gesture = rawText(binding->gestureMode),
          .remaining = remainingAfterStaging(std::move(missing))};
}

void AgentConfigurationCommand::recoverInterruptedConfigurationIfNeeded() {
  const auto backup = standard_.dictionary(kBackupKey);
  if (!backup) {
    return;
  }
  // A replacement is one atomic write, so a run that stopped left the domain as it was plus the
  // key, and restoring the backup only drops the key. A domain that differs from the backup in
  // anything else was written after the run (by the application, which keeps running): putting
  // the backup back would lose that, so the domain is kept.
  auto domain = standard_.persistentDomain(context_.applicationDomain)
                    .value_or(lumaro::platform::PropertyListDictionary{});
  domain.erase(std::string(kBackupKey));
  const bool unchanged = domain == *backup;
  standard_.remove(kBackupKey);
  lumaro::writeLog(unchanged ? "ONBOARDING AI_CONFIG outcome=rollback reason=interrupted"
                             : "ONBOARDING AI_CONFIG outcome=rollback_skipped "
                               "reason=domain_changed");
  storeRestoredDomain();
}

void AgentConfigurationCommand::storeRestoredDomain() {
  if (!standard_.synchronize()) {
    lumaro::writeLog("ONBOARDING AI_CONFIG outcome=rollback_failed reason=write");
  }
}

}  // namespace kestrune
