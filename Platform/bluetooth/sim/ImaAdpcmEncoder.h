#pragma once

// An IMA (DVI) ADPCM encoder for the simulated voice remotes: it turns PCM into the bytes a remote
// streams. It keeps its own copy of the standard's tables, so the host's decoder is checked
// against an independent implementation, and encodes as Python's audioop.lin2adpcm does (two
// codes per byte, the state carried from one call to the next). Any thread; one owner.

#include <cstdint>
#include <span>

#include "Foundation/Bytes.h"

namespace lumaro::platform {

class ImaAdpcmEncoder {
 public:
  enum class NibbleOrder { highFirst, lowFirst };

  explicit ImaAdpcmEncoder(NibbleOrder order = NibbleOrder::highFirst) : order_(order) {}

  // One byte per two samples; an odd last sample is not encoded (as audioop leaves it).
  Bytes encode(std::span<const std::int16_t> samples);

  int predictor() const { return predictor_; }
  int stepIndex() const { return stepIndex_; }

 private:
  int encodeSample(int sample);

  NibbleOrder order_;
  int predictor_ = 0;
  int stepIndex_ = 0;
};

}  // namespace lumaro::platform
