#pragma once

// The recordings and transcripts' port as a test scripts it: the voice road's streams waiting for
// a session's transcript are a list the test fills, taken from as the voice road's own is.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscriptsPort.h"

namespace kestrune::test {

class RecordingRecordingsAndTranscriptsPort final : public RecordingsAndTranscriptsPort {
 public:
  std::vector<std::pair<lumaro::Uuid, std::uint64_t>> waitingObservations;

  std::optional<std::uint64_t> takeTranscriptObservation(const lumaro::Uuid& sessionID) override {
    const auto found = std::find_if(waitingObservations.begin(), waitingObservations.end(),
                                    [&](const auto& entry) { return entry.first == sessionID; });
    if (found == waitingObservations.end()) {
      return std::nullopt;
    }
    const std::uint64_t operation = found->second;
    waitingObservations.erase(found);
    return operation;
  }
};

}  // namespace kestrune::test
