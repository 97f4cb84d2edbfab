// The default input while the laptop lid is closed: the coordinator makes the virtual device the
// system's default input so the Chromecast remote's voice reaches the voice tool, and gives the
// earlier input back when that no longer holds.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/AudioPathState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/audio/AudioHardware.h"

namespace kestrune {
namespace {

// How often the lid is looked at while the closed-display input may be needed.
constexpr lumaro::Duration kClosedDisplayMonitorInterval = std::chrono::seconds(1);

using lumaro::platform::AudioDefaultDevice;
using lumaro::platform::AudioScope;

}  // namespace

void BridgeAppModel::reconcileClosedDisplayRemoteInput() {
  ClosedDisplayRemoteInput& closedDisplay = audioPath_->closedDisplayRemoteInput;
  const bool shouldLease =
      lifecycle_->started && settings().chromecastEnabled.get() &&
      std::holds_alternative<ChromecastLinkStatus::Connected>(
          published_->chromecastStatus.get().value) &&
      published_->chromecastDeclaredCapabilities.get().contains(
          ChromecastDeclaredCapabilities::voiceStream) &&
      !audioPath_->systemAudioSuspensionState.isSuspended() &&
      ClosedDisplayRemoteInput::isLidClosed(dependencies_.platform.audioHardware);
  if (!shouldLease && !closedDisplay.lease) {
    closedDisplay.manuallyOverridden = false;
    return;
  }

  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  std::optional<std::string> current;
  std::optional<std::string> virtualInput;
  std::vector<AudioDeviceInfo> inputs;
  {
    const std::scoped_lock lock(catalog.propertyLock());
    if (auto device = catalog.defaultDevice(AudioDefaultDevice::input)) {
      current = device->uid;
    }
    inputs = catalog.devicesLocked(AudioScope::input);
  }
  const std::string selectedOutputUID = settings().selectedAudioDeviceUID.get();
  for (const auto& input : inputs) {
    if (input.uid == selectedOutputUID && isSupportedVirtualDevice(classify(input))) {
      virtualInput = input.uid;
      break;
    }
  }

  if (!closedDisplay.lease) {
    if (!closedDisplay.manuallyOverridden && virtualInput && current && *virtualInput != *current &&
        selectClosedDisplayRemoteInput(*virtualInput, *current, inputs)) {
      closedDisplay.lease = ClosedDisplayRemoteInput::Lease{*current, *virtualInput};
    }
    return;
  }
  const ClosedDisplayRemoteInput::Lease lease = *closedDisplay.lease;
  if (!current) {
    return;
  }
  if (*current != lease.selected) {
    closedDisplay.lease.reset();
    closedDisplay.manuallyOverridden = shouldLease;
    return;
  }
  if ((!shouldLease || (virtualInput && *virtualInput != lease.selected)) &&
      restoreClosedDisplayRemoteInput(lease.previous, lease.selected)) {
    closedDisplay.lease.reset();
  }
}

bool BridgeAppModel::selectClosedDisplayRemoteInput(const std::string& targetUID,
                                                    const std::string& expectedCurrentUID,
                                                    const std::vector<AudioDeviceInfo>& inputs) {
  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  const std::scoped_lock lock(catalog.propertyLock());
  const auto current = catalog.defaultDevice(AudioDefaultDevice::input);
  if (!current || current->uid != expectedCurrentUID) {
    return false;
  }
  const std::optional<AudioDeviceInfo> target = deviceWithUID(inputs, targetUID);
  if (!target) {
    return false;
  }
  const bool applied =
      dependencies_.platform.audioHardware.setDefaultDevice(AudioDefaultDevice::input, target->id)
          .has_value();
  lumaro::writeLog(std::string("AUDIO CLOSED_DISPLAY_INPUT action=select result=") +
                   (applied ? "applied" : "failed"));
  return applied;
}

bool BridgeAppModel::restoreClosedDisplayRemoteInput(const std::string& previousUID,
                                                     const std::string& selectedUID) {
  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  const std::scoped_lock lock(catalog.propertyLock());
  const auto current = catalog.defaultDevice(AudioDefaultDevice::input);
  if (!current || current->uid != selectedUID) {
    return false;
  }
  const std::vector<AudioDeviceInfo> inputs = catalog.devicesLocked(AudioScope::input);
  std::optional<AudioDeviceInfo> target = deviceWithUID(inputs, previousUID);
  if (!target) {
    target = catalog.preferredFallbackInput(selectedUID, previousUID);
  }
  if (!target) {
    return false;
  }
  const bool applied =
      dependencies_.platform.audioHardware.setDefaultDevice(AudioDefaultDevice::input, target->id)
          .has_value();
  lumaro::writeLog(std::string("AUDIO CLOSED_DISPLAY_INPUT action=restore result=") +
                   (applied ? "applied" : "failed"));
  return applied;
}

// ---- The lid monitor ----

void BridgeAppModel::updateClosedDisplayRemoteInputMonitoring() {
  reconcileClosedDisplayRemoteInput();
  AudioPathState& audio = *audioPath_;
  const bool connected =
      std::holds_alternative<ChromecastLinkStatus::Connected>(published_->chromecastStatus->value);
  const bool needed = lifecycle_->started && (audio.closedDisplayRemoteInput.lease ||
                                              (settings().chromecastEnabled.get() && connected));
  if (!needed) {
    audio.closedDisplayRemoteInputTimer.cancel();
    return;
  }
  if (audio.closedDisplayRemoteInputTimer.isPending()) {
    return;
  }
  // Each tick reconciles the lid and lets the timer go once nothing needs it.
  audio.closedDisplayRemoteInputTimer.replace(
      mainQueue_.scheduleRepeating(kClosedDisplayMonitorInterval, kClosedDisplayMonitorInterval,
                                   [this, alive = lifetime_.watch(), &mainQueue = mainQueue_] {
                                     mainQueue.post([this, alive] {
                                       if (alive) {
                                         updateClosedDisplayRemoteInputMonitoring();
                                       }
                                     });
                                   }));
}

}  // namespace kestrune
