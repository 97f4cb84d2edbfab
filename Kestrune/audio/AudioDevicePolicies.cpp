#include "Kestrune/audio/AudioDevicePolicies.h"

#include <algorithm>

namespace kestrune {

namespace {

const AudioDeviceInfo* firstWithUID(const std::vector<AudioDeviceInfo>& devices,
                                    std::string_view uid) {
  auto found = std::ranges::find(devices, uid, &AudioDeviceInfo::uid);
  return found == devices.end() ? nullptr : &*found;
}

}  // namespace

bool VoiceOutputDevicePolicy::hasCompatibleDevice(const std::vector<AudioDeviceInfo>& devices) {
  return std::ranges::any_of(devices, [](const AudioDeviceInfo& device) {
    return isSupportedVirtualDevice(classify(device));
  });
}

VirtualAudioSelectionRecoveryDecision VirtualAudioSelectionRecoveryPolicy::resolve(
    std::string_view selectedUID, std::string_view rememberedUID,
    const std::vector<AudioDeviceInfo>& availableDevices, bool hasHistoricalConfiguration) {
  using Source = VirtualAudioSelectionRecoverySource;
  using Reason = VirtualAudioSelectionRecoveryReason;
  std::vector<const AudioDeviceInfo*> supported;
  for (const AudioDeviceInfo& device : availableDevices) {
    if (isSupportedVirtualDevice(classify(device))) {
      supported.push_back(&device);
    }
  }
  VirtualAudioSelectionRecoveryDecision decision;
  decision.supportedCandidateCount = static_cast<int>(supported.size());
  auto chosen = [&](std::string_view uid, Source source, const AudioDeviceInfo* device) {
    decision.uid = std::string(uid);
    decision.source = source;
    decision.kind = device ? classify(*device) : VirtualAudioDeviceDiagnosticKind::unavailable;
    return decision;
  };
  auto skipped = [&](Reason reason) {
    decision.reason = reason;
    return decision;
  };

  if (!selectedUID.empty()) {
    return chosen(selectedUID, Source::currentSelection,
                  firstWithUID(availableDevices, selectedUID));
  }
  if (!rememberedUID.empty()) {
    const AudioDeviceInfo* remembered = firstWithUID(availableDevices, rememberedUID);
    if (remembered == nullptr) {
      return skipped(Reason::rememberedDeviceUnavailable);
    }
    return chosen(rememberedUID, Source::rememberedSelection, remembered);
  }
  if (!hasHistoricalConfiguration) {
    return skipped(Reason::noHistory);
  }
  if (supported.size() == 1) {
    return chosen(supported.front()->uid, Source::uniqueHistoricalCandidate, supported.front());
  }
  return skipped(supported.empty() ? Reason::noSupportedCandidate
                                   : Reason::multipleSupportedCandidates);
}

std::optional<AudioDeviceInfo> DefaultInputFallbackPolicy::preferredFallback(
    const std::vector<AudioDeviceInfo>& devices, std::string_view excludingUID,
    const std::set<std::uint32_t>& builtInDeviceIDs,
    const std::optional<std::string>& preferredUID) {
  std::vector<const AudioDeviceInfo*> candidates;
  for (const AudioDeviceInfo& device : devices) {
    if (device.uid != excludingUID) {
      candidates.push_back(&device);
    }
  }
  auto first = [&](auto&& matches) -> const AudioDeviceInfo* {
    auto found = std::ranges::find_if(candidates, matches);
    return found == candidates.end() ? nullptr : *found;
  };
  const AudioDeviceInfo* chosen = nullptr;
  if (preferredUID) {
    chosen = first([&](const AudioDeviceInfo* device) { return device->uid == *preferredUID; });
  }
  if (chosen == nullptr) {
    chosen =
        first([&](const AudioDeviceInfo* device) { return builtInDeviceIDs.contains(device->id); });
  }
  if (chosen == nullptr && !candidates.empty()) {
    chosen = candidates.front();
  }
  return chosen ? std::optional<AudioDeviceInfo>(*chosen) : std::nullopt;
}

}  // namespace kestrune
