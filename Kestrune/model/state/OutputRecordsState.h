#pragma once

// The coordinator's test-tone generation and the subscriptions that keep the transcript and
// recording switches followed, and the player of the recording being played. Owned by the
// coordinator; main queue only.

#include "Foundation/Signal.h"

namespace kestrune {

class RecordingPlayer;

struct OutputRecordsState {
  int testToneGeneration = 0;
  // Absent while nothing plays. No player is made yet; the recording player family brings it.
  RecordingPlayer* recordingPlayback = nullptr;
  lumaro::Subscription transcriptHistoryToggleCancellable;
  lumaro::Subscription recordingToggleCancellable;
};

}  // namespace kestrune
