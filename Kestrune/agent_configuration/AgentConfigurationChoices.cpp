// The configure mode's choices of control source, voice tool, audio device and permissions:
// each follows a fixed order of evidence, and where that leaves several possibilities the agent
// is asked to choose.

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include "Kestrune/agent_configuration/AgentConfigurationCommand.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

// The tools that can be detected, in the order they are offered; "other" is never listed.
constexpr std::array kDetectableVoiceTools{OnboardingVoiceTool::doubao, OnboardingVoiceTool::weixin,
                                           OnboardingVoiceTool::typeless,
                                           OnboardingVoiceTool::melra};

OnboardingControlSource controlSourceOf(XiaomiRemoteModel model) {
  switch (model) {
    case XiaomiRemoteModel::appleSiriRemoteA2854:
    case XiaomiRemoteModel::appleSiriRemoteA2540:
      return OnboardingControlSource::siriRemote;
    case XiaomiRemoteModel::chromecastVoiceRemote:
      return OnboardingControlSource::chromecastRemote;
    case XiaomiRemoteModel::rc001:
    case XiaomiRemoteModel::rc003:
    case XiaomiRemoteModel::unknown:
      break;
  }
  return OnboardingControlSource::xiaomiRemote;
}

// The BlackHole driver's name inside a device name, ignoring case as the text services fold it.
bool namesBlackHole(std::string_view name) {
  const lumaro::platform::text::FoldOptions caseless{.caseInsensitive = true};
  return lumaro::platform::text::folded(name, caseless)
             .find(lumaro::platform::text::folded(kBlackHoleDeviceName, caseless)) !=
         std::string::npos;
}

}  // namespace

std::vector<AgentConfigurationCommand::RemoteCandidate>
AgentConfigurationCommand::connectedRemoteCandidates(const ProfileBindingStore& profiles) {
  std::vector<RemoteCandidate> candidates;
  for (const RemoteDeviceProfile& profile : profiles.remoteDeviceProfiles.get()) {
    if (profile.bluetoothIdentifier || profile.hidFingerprint) {
      candidates.push_back({profile.id, controlSourceOf(profile.model)});
    }
  }
  return candidates;
}

std::vector<OnboardingVoiceTool> AgentConfigurationCommand::availableVoiceTools() const {
  std::vector<OnboardingVoiceTool> tools;
  for (OnboardingVoiceTool tool : kDetectableVoiceTools) {
    if (context_.voiceTools.availability(tool) == OnboardingVoiceToolAvailability::available) {
      tools.push_back(tool);
    }
  }
  return tools;
}

bool AgentConfigurationCommand::isAvailable(OnboardingVoiceTool tool) const {
  switch (tool) {
    case OnboardingVoiceTool::unselected:
      return false;
    case OnboardingVoiceTool::other:
      return true;
    default:
      return context_.voiceTools.availability(tool) == OnboardingVoiceToolAvailability::available;
  }
}

std::optional<OnboardingVoiceTool> AgentConfigurationCommand::currentInputSourceVoiceTool(
    std::span<const OnboardingVoiceTool> tools) const {
  for (OnboardingVoiceTool tool : tools) {
    const auto identifier = inputSourceIdentifier(tool);
    if (identifier && context_.inputSources.currentInputSourceID() == *identifier) {
      return tool;
    }
  }
  return std::nullopt;
}

std::optional<AudioDeviceInfo> AgentConfigurationCommand::supportedAudioDevice() const {
  const CoreAudioDeviceCatalog& catalog = context_.audioDevices;
  std::lock_guard lock(catalog.propertyLock());
  for (AudioDeviceInfo& device : catalog.devicesLocked(lumaro::platform::AudioScope::output)) {
    if (device.uid == lumaro::platform::kDunsaloDeviceUID ||
        device.name == lumaro::platform::kDunsaloDeviceName || namesBlackHole(device.name)) {
      return std::move(device);
    }
  }
  return std::nullopt;
}

std::vector<std::string> AgentConfigurationCommand::missingPermissionReasons() const {
  const auto granted = context_.permissions();
  std::vector<std::string> missing;
  if (granted.bluetooth != lumaro::platform::BluetoothAuthorization::allowedAlways) {
    missing.emplace_back("bluetooth");
  }
  if (!granted.inputMonitoring) {
    missing.emplace_back("input_monitoring");
  }
  if (!granted.accessibility) {
    missing.emplace_back("accessibility");
  }
  return missing;
}

AgentConfigurationCommand::Choice<OnboardingControlSource>
AgentConfigurationCommand::chooseControlSource(std::optional<OnboardingControlSource> given,
                                               const std::optional<RemoteDeviceProfile>& selected,
                                               std::span<const RemoteCandidate> candidates) {
  // What the agent names is taken as it is, even a source no stored remote stands for.
  if (given) {
    return *given;
  }
  if (selected) {
    const auto chosen = std::ranges::find(candidates, selected->id, &RemoteCandidate::profileID);
    if (chosen != candidates.end()) {
      return chosen->source;
    }
  }
  std::set<std::string> sources;  // sorted byte-wise by raw value
  for (const RemoteCandidate& candidate : candidates) {
    sources.emplace(lumaro::toRaw(candidate.source));
  }
  if (sources.size() == 1) {
    return *lumaro::fromRaw<OnboardingControlSource>(*sources.begin());
  }
  return OpenChoice{{sources.begin(), sources.end()}};
}

AgentConfigurationCommand::Choice<OnboardingVoiceTool> AgentConfigurationCommand::chooseVoiceTool(
    std::optional<OnboardingVoiceTool> given, OnboardingVoiceTool stored) const {
  if (given) {
    return *given;
  }
  if (isAvailable(stored)) {
    return stored;
  }
  const auto available = availableVoiceTools();
  if (const auto current = currentInputSourceVoiceTool(available)) {
    return *current;
  }
  std::vector<OnboardingVoiceTool> running;
  std::ranges::copy_if(available, std::back_inserter(running), [this](OnboardingVoiceTool tool) {
    return context_.voiceTools.runtimeState(tool) == OnboardingVoiceToolRuntimeState::running;
  });
  if (running.size() == 1) {
    return running.front();
  }
  if (available.empty()) {
    return OnboardingVoiceTool::other;
  }
  if (available.size() == 1) {
    return available.front();
  }
  OpenChoice open;
  for (OnboardingVoiceTool tool : available) {
    open.candidates.emplace_back(lumaro::toRaw(tool));
  }
  return open;
}

}  // namespace kestrune
