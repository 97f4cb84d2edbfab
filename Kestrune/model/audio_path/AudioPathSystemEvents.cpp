// The system's sleep, wake and console-session events, as the audio path applies them and asks
// the other roads to follow (a sleeping display alone changes nothing but the log); and the
// default input while the laptop lid is closed: the virtual device is made the system's default
// input so the Chromecast remote's voice reaches the voice tool, and the earlier input is given
// back when that no longer holds.

#include "Kestrune/model/audio_path/AudioPath.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/audio_path/AudioPathPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace kestrune {
namespace {

bool isSuspendingEvent(SystemAudioLifecycleEvent event) {
  return event == SystemAudioLifecycleEvent::sessionDidResignActive ||
         event == SystemAudioLifecycleEvent::systemWillSleep;
}

bool isResumingEvent(SystemAudioLifecycleEvent event) {
  return event == SystemAudioLifecycleEvent::sessionDidBecomeActive ||
         event == SystemAudioLifecycleEvent::systemDidWake;
}

// How often the lid is looked at while the closed-display input may be needed.
constexpr lumaro::Duration kClosedDisplayMonitorInterval = std::chrono::seconds(1);

using lumaro::platform::AudioDefaultDevice;
using lumaro::platform::AudioScope;

}  // namespace

void AudioPath::handleSystemAudioLifecycle(SystemAudioLifecycleEvent event) {
  const std::string eventText(lumaro::toRaw(event));
  port_.systemEventWillApply(event);

  SystemAudioSuspensionState& suspension = systemAudioSuspensionState_;
  const bool changed = suspension.apply(event);
  reconcileClosedDisplayRemoteInput();

  const VirtualAudioActivity activity = virtualAudioActivity();
  const BluetoothBridgeCounts bridges = port_.bluetoothBridgeCounts();
  const bool started = port_.started();
  lumaro::writeLog("SYSTEM AUDIO event=" + eventText + " changed=" + logtext::flag(changed) +
                   " suspended=" + logtext::flag(suspension.isSuspended()) +
                   " reasons=" + suspension.diagnostic() + " started=" + logtext::flag(started) +
                   " ready_bridges=" + std::to_string(activity.readyBluetoothBridges) +
                   " configured_bridges=" + std::to_string(bridges.configured) +
                   " discovery_bridge=" + logtext::flag(bridges.discovery) +
                   " bluetooth_voice=" + logtext::flag(activity.bluetoothVoiceActive) +
                   " mobile_voice=" + logtext::flag(activity.mobileVoiceActive) +
                   " test_tone=" + logtext::flag(activity.testTonePlaying) +
                   " audio_ready=" + logtext::flag(writes_.isAudioOutputReady.get()));
  if (!changed || !started) {
    return;
  }

  if (isSuspendingEvent(event)) {
    port_.stopMacMicrophone(MacMicrophoneFailure::interrupted);
  }
  const bool suspended = suspension.isSuspended();
  port_.systemSuspensionDidChange(suspended, eventText);

  if (audioStartupPending_) {
    lumaro::writeLog("SYSTEM AUDIO lifecycle_deferred event=" + eventText +
                     " cause=audio_startup_pending suspended=" + logtext::flag(suspended));
    if (!suspended) {
      port_.resumeBluetoothConnectionCycles(eventText);
    }
    return;
  }

  if (isSuspendingEvent(event)) {
    const VirtualAudioActivity now = virtualAudioActivity();
    if (!kestrune::hasActiveVirtualAudioSource(now)) {
      releaseVirtualAudioOutputIfUnused("system_" + eventText, false);
    } else {
      lumaro::writeLog("SYSTEM AUDIO suspend_deferred event=" + eventText +
                       " bluetooth_voice=" + logtext::flag(now.bluetoothVoiceActive) +
                       " mobile_voice=" + logtext::flag(now.mobileVoiceActive) +
                       " test_tone=" + logtext::flag(now.testTonePlaying));
    }
    return;
  }
  if (!isResumingEvent(event)) {
    return;
  }
  if (suspended) {
    lumaro::writeLog("SYSTEM AUDIO resume_deferred event=" + eventText +
                     " remaining_reasons=" + suspension.diagnostic());
    return;
  }

  resumeVirtualAudioOutputIfNeeded("system_" + eventText);
  if (event == SystemAudioLifecycleEvent::systemDidWake) {
    port_.recoverBluetoothVoiceLink("system_wake");
  } else {
    const BluetoothBridgeCounts now = port_.bluetoothBridgeCounts();
    const int readyBridges = now.ready;
    const std::size_t configuredBridges = now.configured;
    if (!hasActiveVirtualAudioSource() && configuredBridges > 0 && readyBridges == 0) {
      lumaro::writeLog("SYSTEM AUDIO voice_link_recovery event=" + eventText +
                       " cause=no_ready_bridge ready_bridges=0 configured_bridges=" +
                       std::to_string(configuredBridges) +
                       " discovery_bridge=" + logtext::flag(now.discovery) +
                       " audio_ready=" + logtext::flag(writes_.isAudioOutputReady.get()));
      port_.recoverBluetoothVoiceLink("session_activated");
    }
  }
  port_.resumeBluetoothConnectionCycles(eventText);
}

// ---- The closed-display input ----

void AudioPath::stopClosedDisplayRemoteInput() {
  closedDisplayRemoteInputTimer_.cancel();
  reconcileClosedDisplayRemoteInput();
}

void AudioPath::reconcileClosedDisplayRemoteInput() {
  ClosedDisplayRemoteInput& closedDisplay = closedDisplayRemoteInput_;
  const bool shouldLease = port_.started() && preferences_.chromecastEnabled.get() &&
                           std::holds_alternative<ChromecastLinkStatus::Connected>(
                               published_.chromecastStatus.get().value) &&
                           published_.chromecastDeclaredCapabilities.get().contains(
                               ChromecastDeclaredCapabilities::voiceStream) &&
                           !systemAudioSuspensionState_.isSuspended() &&
                           ClosedDisplayRemoteInput::isLidClosed(hardware_);
  if (!shouldLease && !closedDisplay.lease) {
    closedDisplay.manuallyOverridden = false;
    return;
  }

  CoreAudioDeviceCatalog& catalog = devices_;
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
  const std::string selectedOutputUID = voiceAudio_.selectedAudioDeviceUID.get();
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

bool AudioPath::selectClosedDisplayRemoteInput(const std::string& targetUID,
                                               const std::string& expectedCurrentUID,
                                               const std::vector<AudioDeviceInfo>& inputs) {
  CoreAudioDeviceCatalog& catalog = devices_;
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
      hardware_.setDefaultDevice(AudioDefaultDevice::input, target->id).has_value();
  lumaro::writeLog(std::string("AUDIO CLOSED_DISPLAY_INPUT action=select result=") +
                   (applied ? "applied" : "failed"));
  return applied;
}

bool AudioPath::restoreClosedDisplayRemoteInput(const std::string& previousUID,
                                                const std::string& selectedUID) {
  CoreAudioDeviceCatalog& catalog = devices_;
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
      hardware_.setDefaultDevice(AudioDefaultDevice::input, target->id).has_value();
  lumaro::writeLog(std::string("AUDIO CLOSED_DISPLAY_INPUT action=restore result=") +
                   (applied ? "applied" : "failed"));
  return applied;
}

// ---- The lid monitor ----

void AudioPath::updateClosedDisplayRemoteInputMonitoring() {
  reconcileClosedDisplayRemoteInput();
  const bool connected =
      std::holds_alternative<ChromecastLinkStatus::Connected>(published_.chromecastStatus->value);
  const bool needed = port_.started() && (closedDisplayRemoteInput_.lease ||
                                          (preferences_.chromecastEnabled.get() && connected));
  if (!needed) {
    closedDisplayRemoteInputTimer_.cancel();
    return;
  }
  if (closedDisplayRemoteInputTimer_.isPending()) {
    return;
  }
  // Each tick reconciles the lid and lets the timer go once nothing needs it.
  closedDisplayRemoteInputTimer_.replace(mainQueue_.scheduleRepeating(
      kClosedDisplayMonitorInterval, kClosedDisplayMonitorInterval, [this] {
        // A posted tick is not the timer's: it ends with the scope.
        scope_.post([this] { updateClosedDisplayRemoteInputMonitoring(); });
      }));
}

}  // namespace kestrune
