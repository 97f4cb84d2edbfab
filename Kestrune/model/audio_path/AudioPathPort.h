#pragma once

// What the audio path needs of the rest of the coordinator: whether it runs, what else plays
// through the output or may start to, and the few steps of other roles that its start-up,
// configuration and the system's sleep and session events set off. The coordinator hands it an
// adapter over its other roles; tests a recording fake. Main queue only.

#include <cstddef>
#include <string_view>

#include "Kestrune/model/VirtualAudioActivity.h"

namespace kestrune {

enum class MacMicrophoneFailure;
enum class SystemAudioLifecycleEvent;

// The coordinator's Xiaomi bridges as the system-audio lines count them.
struct BluetoothBridgeCounts {
  int ready = 0;
  std::size_t configured = 0;
  bool discovery = false;
};

class AudioPathPort {
 public:
  virtual ~AudioPathPort() = default;

  // The coordinator has been started and not stopped since.
  virtual bool started() const = 0;
  // What plays through the output, or may start to, apart from the audio path's own test tone,
  // suspension and the Mac microphone's switch: the voice sources and the ready remotes.
  virtual VirtualAudioActivity voiceActivity() const = 0;
  virtual BluetoothBridgeCounts bluetoothBridgeCounts() const = 0;

  // A running Mac microphone is stopped rather than reconfigured under its feet.
  virtual void stopMacMicrophone(MacMicrophoneFailure failure) = 0;
  // The long recording keeps the remote's microphone open: a reconfiguration ends it first.
  virtual void stopLongRecording(std::string_view reason) = 0;
  // The output's state changed what the remote cards show.
  virtual void outputReadinessDidChange() = 0;
  // The start-up has published the outputs: the remotes may be looked for now.
  virtual void startBluetoothDiscoveryIfNeeded() = 0;

  // A sleep, wake or console-session event, told to the nearby remotes' gate before the audio
  // path applies it.
  virtual void systemEventWillApply(SystemAudioLifecycleEvent event) = 0;
  // The system's audio suspension changed: the Chromecast channel and the Xiaomi bridges follow.
  virtual void systemSuspensionDidChange(bool suspended, std::string_view event) = 0;
  virtual void resumeBluetoothConnectionCycles(std::string_view reason) = 0;
  virtual void recoverBluetoothVoiceLink(std::string_view reason) = 0;
};

}  // namespace kestrune
