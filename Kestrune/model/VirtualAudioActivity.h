#pragma once

// What plays through the virtual audio output now, as the coordinator's state tells it, and the
// three rules read from it: whether a voice source uses the output, whether the output must stay
// configured, and whether the idle release may let it go. Chromecast voice counts from its
// pending start to the end of its stop, since it plays through the output as every other remote
// does. Plain values and pure functions; any thread.

#include "Kestrune/audio/MacMicrophoneSessionState.h"

namespace kestrune {

struct VirtualAudioActivity {
  bool started = false;
  bool bluetoothVoiceActive = false;
  bool macMicrophoneEnabled = false;
  // A companion or Mac-microphone voice source is active.
  bool mobileVoiceActive = false;
  // Siri Remote voice devices are streaming.
  bool appleRemoteVoiceActive = false;
  bool appleRemoteVoiceStopping = false;
  bool chromecastVoiceActive = false;
  bool chromecastVoiceStopping = false;
  bool pendingChromecastVoiceStart = false;
  bool testTonePlaying = false;
  int readyBluetoothBridges = 0;
  bool systemSuspended = false;

  friend bool operator==(const VirtualAudioActivity&, const VirtualAudioActivity&) = default;
};

// A voice source or the test tone plays through the output.
bool hasActiveVirtualAudioSource(const VirtualAudioActivity& activity);

// A source plays, the Mac microphone is on, or a ready remote may start voice at any moment: the
// last only while the system is awake and the idle release does not allow letting it go.
bool shouldKeepVirtualAudioActive(const VirtualAudioActivity& activity,
                                  bool allowingIdleBridgeRelease);

// The idle release goes ahead only for a started coordinator that is awake with nothing
// playing.
bool isIdleVirtualAudioReleaseDue(const VirtualAudioActivity& activity);

}  // namespace kestrune
