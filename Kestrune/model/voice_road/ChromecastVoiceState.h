#pragma once

// The coordinator's Chromecast voice: its session and counters, its stop and drain,
// and the voice key's tap release. Owned by the voice road; main queue only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"

namespace kestrune {

struct ChromecastVoiceState {
  bool chromecastVoiceActive = false;
  bool chromecastVoiceStopping = false;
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
};

}  // namespace kestrune
