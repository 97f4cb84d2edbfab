#include "Kestrune/onboarding_controller/views/OnboardingAudioPresenter.h"

#include "Kestrune/onboarding/OnboardingPolicies.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

std::vector<OnboardingAudioDeviceRow> audioDeviceRows(const std::vector<AudioDeviceInfo>& devices,
                                                      std::string_view selectedUID) {
  std::vector<OnboardingAudioDeviceRow> rows;
  rows.reserve(devices.size());
  for (const AudioDeviceInfo& device : devices) {
    const bool selected = device.uid == selectedUID;
    const ColorSpec accent = ColorSpec::system(SystemColor::accent);
    const ColorSpec primary = ColorSpec::system(SystemColor::primary);
    rows.push_back({
        .id = "audio.device." + device.uid,
        .uid = device.uid,
        .name = device.name,
        .selected = selected,
        .symbol = selected ? "checkmark.circle.fill" : "circle",
        .symbolColor = selected ? accent : ColorSpec::system(SystemColor::secondary),
        .fill = selected ? accent.withOpacity(0.09) : primary.withOpacity(0.035),
        .stroke = selected ? accent.withOpacity(0.65) : primary.withOpacity(0.08),
    });
  }
  return rows;
}

namespace {

LocalizedMessage plain(std::string_view key) {
  return {std::string(key), {}};
}

const AudioDeviceInfo* selectedDevice(const OnboardingAudioFacts& facts) {
  if (facts.selectedUID.empty()) {
    return nullptr;
  }
  for (const AudioDeviceInfo& device : facts.supportedDevices) {
    if (device.uid == facts.selectedUID) {
      return &device;
    }
  }
  return nullptr;
}

LocalizedMessage selectedDeviceDetail(const OnboardingAudioFacts& facts, bool outputSelected) {
  if (!outputSelected) {
    return plain("onboarding.audio.select_detail");
  }
  if (OnboardingAudioReadinessPolicy::usesOnDemandAudioOutput(facts.method, facts.source) &&
      !facts.isAudioOutputReady) {
    // The companion methods start the output themselves; otherwise the Siri Remote does.
    return plain(usesOnDemandAudioOutput(facts.method)
                     ? "onboarding.audio.on_demand_detail"
                     : "onboarding.audio.on_demand_detail_remote");
  }
  return facts.audioStatus;
}

}  // namespace

OnboardingSelectedDeviceCard selectedAudioDeviceCard(const OnboardingAudioFacts& facts) {
  const AudioDeviceInfo* device = selectedDevice(facts);
  return {
      .icon = facts.audioReady ? "checkmark.circle.fill" : "speaker.wave.2",
      .title = device != nullptr ? LocalizedMessage{"onboarding.audio.selected", {device->name}}
                                 : plain("onboarding.audio.select_required"),
      .detail = selectedDeviceDetail(facts, device != nullptr),
      .isComplete = facts.audioReady,
  };
}

bool showsAudioInstallGuide(std::optional<FirstUseFailureReason> reason, bool deviceListed) {
  return !deviceListed && (reason == FirstUseFailureReason::audioNoOutputDevice ||
                           reason == FirstUseFailureReason::audioSelectedDeviceMissing);
}

}  // namespace kestrune
