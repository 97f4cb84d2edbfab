#include "Kestrune/onboarding/OnboardingPolicies.h"

#include <algorithm>

#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"

namespace kestrune {

bool OnboardingFlowPolicy::isControlSelectionValid(OnboardingRemoteAvailability remoteAvailability,
                                                   OnboardingControlMethod controlMethod) {
  switch (remoteAvailability) {
    case OnboardingRemoteAvailability::unselected:
      return false;
    case OnboardingRemoteAvailability::hasRemote:
      return controlMethod == OnboardingControlMethod::physicalRemote;
    case OnboardingRemoteAvailability::noRemote:
      return controlMethod == OnboardingControlMethod::iPhoneApp ||
             controlMethod == OnboardingControlMethod::webRemote;
  }
  return false;
}

bool OnboardingAudioReadinessPolicy::usesOnDemandAudioOutput(
    OnboardingControlMethod controlMethod, OnboardingControlSource controlSource) {
  return kestrune::usesOnDemandAudioOutput(controlMethod) ||
         controlSource == OnboardingControlSource::siriRemote;
}

std::vector<OnboardingVoiceTool> OnboardingVoiceToolVisibilityPolicy::visibleTools(
    const std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>& availability) {
  const auto available = [&](OnboardingVoiceTool tool) {
    const auto found = availability.find(tool);
    return found != availability.end() &&
           found->second == OnboardingVoiceToolAvailability::available;
  };
  std::vector<OnboardingVoiceTool> tools{OnboardingVoiceTool::doubao};
  if (available(OnboardingVoiceTool::weixin)) {
    tools.push_back(OnboardingVoiceTool::weixin);
  }
  tools.push_back(OnboardingVoiceTool::melra);
  if (available(OnboardingVoiceTool::typeless)) {
    tools.push_back(OnboardingVoiceTool::typeless);
  }
  tools.push_back(OnboardingVoiceTool::other);
  return tools;
}

std::vector<AudioDeviceInfo> OnboardingAudioSelectionPolicy::supportedDevices(
    const std::vector<AudioDeviceInfo>& devices) {
  std::vector<AudioDeviceInfo> supported;
  for (const AudioDeviceInfo& device : devices) {
    if (std::ranges::find(supportedUIDs, device.uid) != supportedUIDs.end() ||
        std::ranges::find(supportedNames, device.name) != supportedNames.end()) {
      supported.push_back(device);
    }
  }
  return supported;
}

OnboardingRemotePhotoKind OnboardingRemotePhotoKind::resolve(
    OnboardingControlSource source, std::optional<XiaomiRemoteModel> selectedModel) {
  switch (source) {
    case OnboardingControlSource::siriRemote:
      return SiriRemote{};
    case OnboardingControlSource::chromecastRemote:
      return ChromecastRemote{};
    case OnboardingControlSource::unselected:
    case OnboardingControlSource::appleCompanion:
    case OnboardingControlSource::webRemote:
      return GenericRemote{};
    case OnboardingControlSource::xiaomiRemote:
      break;
  }
  if (selectedModel == XiaomiRemoteModel::rc001 || selectedModel == XiaomiRemoteModel::rc003) {
    if (auto photo = VoiceRemoteCatalog::photoResource(*selectedModel)) {
      return ResourcePhoto{std::move(*photo)};
    }
    return GenericRemote{};
  }
  if (auto photo = VoiceRemoteCatalog::photoResource(XiaomiRemoteModel::rc003)) {
    return ResourcePhoto{std::move(*photo)};
  }
  return ResourcePhoto{"RC003-remote-photo"};
}

}  // namespace kestrune
