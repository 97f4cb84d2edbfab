// The system's sleep, wake and console-session events: what each does to the nearby remotes'
// gate, the Mac microphone, the Chromecast and Xiaomi bridges and the virtual audio output.
// A sleeping display alone changes nothing but the log.

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/state/AudioPathState.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"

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

}  // namespace

void BridgeAppModel::handleSystemAudioLifecycle(SystemAudioLifecycleEvent event) {
  const std::string eventText(lumaro::toRaw(event));
  if (event == SystemAudioLifecycleEvent::systemDidWake) {
    nearbyRemoteLifecycle().systemDidWake();
  } else if (event == SystemAudioLifecycleEvent::systemWillSleep) {
    nearbyRemoteLifecycle().systemWillSleep();
  }
  updateNearbyRemoteLifecycle(eventText);

  SystemAudioSuspensionState& suspension = audioPath_->systemAudioSuspensionState;
  const bool changed = suspension.apply(event);
  reconcileClosedDisplayRemoteInput();

  const VirtualAudioActivity activity = virtualAudioActivity();
  const bool started = lifecycle_->started;
  lumaro::writeLog(
      "SYSTEM AUDIO event=" + eventText + " changed=" + logtext::flag(changed) +
      " suspended=" + logtext::flag(suspension.isSuspended()) +
      " reasons=" + suspension.diagnostic() + " started=" + logtext::flag(started) +
      " ready_bridges=" + std::to_string(activity.readyBluetoothBridges) +
      " configured_bridges=" + std::to_string(bluetooth_->bluetoothBridges.size()) +
      " discovery_bridge=" + logtext::flag(bluetooth_->discoveryBluetoothBridge != nullptr) +
      " bluetooth_voice=" + logtext::flag(activity.bluetoothVoiceActive) +
      " mobile_voice=" + logtext::flag(activity.mobileVoiceActive) +
      " test_tone=" + logtext::flag(activity.testTonePlaying) +
      " audio_ready=" + logtext::flag(published_->isAudioOutputReady.get()));
  if (!changed || !started) {
    return;
  }

  if (isSuspendingEvent(event)) {
    macMicrophoneSession().stop(MacMicrophoneFailure::interrupted);
  }
  refreshK4HCIAvailability(std::nullopt);
  const bool suspended = suspension.isSuspended();
  if (!suspended) {
    chromecastFeature().feature().discover();
  }
  setBluetoothSystemSuspended(suspended, eventText);

  if (audioPath_->audioStartupPending) {
    lumaro::writeLog("SYSTEM AUDIO lifecycle_deferred event=" + eventText +
                     " cause=audio_startup_pending suspended=" + logtext::flag(suspended));
    if (!suspended) {
      resumeBluetoothConnectionCyclesIfNeeded(eventText);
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
    recoverBluetoothVoiceLink("system_wake");
  } else {
    const int readyBridges = readyBluetoothBridgeCount();
    const std::size_t configuredBridges = bluetooth_->bluetoothBridges.size();
    if (!hasActiveVirtualAudioSource() && configuredBridges > 0 && readyBridges == 0) {
      lumaro::writeLog("SYSTEM AUDIO voice_link_recovery event=" + eventText +
                       " cause=no_ready_bridge ready_bridges=0 configured_bridges=" +
                       std::to_string(configuredBridges) + " discovery_bridge=" +
                       logtext::flag(bluetooth_->discoveryBluetoothBridge != nullptr) +
                       " audio_ready=" + logtext::flag(published_->isAudioOutputReady.get()));
      recoverBluetoothVoiceLink("session_activated");
    }
  }
  resumeBluetoothConnectionCyclesIfNeeded(eventText);
}

}  // namespace kestrune
