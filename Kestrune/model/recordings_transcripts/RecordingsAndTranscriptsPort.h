#pragma once

// What the recordings and transcripts need of the rest of the coordinator: the stream
// diagnostics of the voice road that wait for a session's transcript. The coordinator hands the
// role an adapter over the voice road; tests a recording fake. Main queue only.

#include <cstdint>
#include <optional>

#include "Foundation/Uuid.h"

namespace kestrune {

class RecordingsAndTranscriptsPort {
 public:
  virtual ~RecordingsAndTranscriptsPort() = default;

  // The first stream operation that waits for the session's transcript, taken off the voice
  // road's list; none when no stream waits.
  virtual std::optional<std::uint64_t> takeTranscriptObservation(const lumaro::Uuid& sessionID) = 0;
};

}  // namespace kestrune
