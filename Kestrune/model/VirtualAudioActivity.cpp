#include "Kestrune/model/VirtualAudioActivity.h"

namespace kestrune {

bool hasActiveVirtualAudioSource(const VirtualAudioActivity& activity) {
  return activity.bluetoothVoiceActive || activity.mobileVoiceActive ||
         activity.appleRemoteVoiceActive || activity.appleRemoteVoiceStopping ||
         activity.chromecastVoiceActive || activity.chromecastVoiceStopping ||
         activity.pendingChromecastVoiceStart || activity.testTonePlaying;
}

bool shouldKeepVirtualAudioActive(const VirtualAudioActivity& activity,
                                  bool allowingIdleBridgeRelease) {
  if (hasActiveVirtualAudioSource(activity) || activity.macMicrophoneEnabled) {
    return true;
  }
  return activity.readyBluetoothBridges > 0 && !activity.systemSuspended &&
         !allowingIdleBridgeRelease;
}

bool isIdleVirtualAudioReleaseDue(const VirtualAudioActivity& activity) {
  return activity.started && !hasActiveVirtualAudioSource(activity) && !activity.systemSuspended;
}

}  // namespace kestrune
