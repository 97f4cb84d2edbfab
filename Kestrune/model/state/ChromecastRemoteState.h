#pragma once

// The coordinator's Chromecast remote: its voice session with pre-roll and counters, its
// profile and connection, the controls held and their gestures, and whether the HCI channel's
// start-up authorization was tried. Owned by the coordinator; main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/model/CommandVoiceActivationAudioBuffer.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"

namespace kestrune {

struct ChromecastRemoteState {
  static constexpr std::size_t kPendingVoiceSamples = 32000;

  bool chromecastVoiceActive = false;
  bool chromecastVoiceStopping = false;
  bool pendingChromecastVoiceStart = false;
  CommandVoiceActivationAudioBuffer pendingChromecastVoiceAudio{kPendingVoiceSamples};
  std::optional<ChromecastVoiceEndReason> pendingChromecastVoiceStopReason;
  std::uint64_t chromecastVoiceStopOperation = 0;
  // The drain the current stop waits for; a rapid re-press calls it off.
  std::optional<VirtualAudioDrainHandle> chromecastStopDrain;
  std::uint64_t chromecastVoiceOperationCounter = 0;
  std::optional<std::string> activeChromecastVoiceOperationID;
  std::optional<lumaro::Date> activeChromecastVoiceStartedAt;
  int chromecastAudioBatchCount = 0;
  int chromecastAudioSampleCount = 0;
  int chromecastAudioEnqueueFailureCount = 0;
  bool loggedChromecastInactiveAudioDrop = false;
  bool loggedChromecastAudioDevice = false;
  std::optional<lumaro::MonotonicTime> chromecastAudioPrerollOpenedAt;
  std::vector<std::vector<std::int16_t>> chromecastAudioPrerollBatches;
  lumaro::TimerSlot chromecastFunctionKeyTapRelease;
  std::optional<lumaro::Uuid> chromecastProfileID;
  std::set<lumaro::Uuid> connectedChromecastProfileIDs;
  std::set<std::string> chromecastPressedControls;
  RemoteButtonGestureRecognizer chromecastButtonGestureRecognizer;
  std::map<RemoteButton, lumaro::TimerSlot> chromecastDoubleClickTimers;
  std::map<RemoteButton, lumaro::TimerSlot> chromecastLongPressTimers;
  K4T4THCIStartupAuthorization k4HCIStartupAuthorization;
  // Absent until the Chromecast remote's HID device is first reported.
  std::optional<bool> chromecastHIDIsPresent;
};

}  // namespace kestrune
