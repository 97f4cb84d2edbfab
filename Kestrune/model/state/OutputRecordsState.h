#pragma once

// The subscriptions that keep the transcript and recording switches followed, and the player of
// the recording being played. Owned by the coordinator; main queue only.

#include <cstdint>
#include <memory>

#include "Foundation/Signal.h"
#include "Platform/audio_file/AudioPlayer.h"

namespace kestrune {

struct OutputRecordsState {
  // The player of the loaded recording; absent while none is loaded.
  std::unique_ptr<lumaro::platform::AudioPlayer> recordingPlayback;
  // Numbers each player made, so that a finish reported late by a replaced one is told apart.
  std::uint64_t recordingPlaybackSerial = 0;
  lumaro::Subscription transcriptHistoryToggleCancellable;
  lumaro::Subscription recordingToggleCancellable;
};

}  // namespace kestrune
