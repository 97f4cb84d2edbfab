#pragma once

// Cuts the audio notifications of one voice link, which may have any length, into whole codec
// frames. A value owned by its link and used on that link's queue only.

#include <cstdint>
#include <span>
#include <vector>

#include "Foundation/Bytes.h"

namespace kestrune {

struct FrameAccumulator {
  // The bytes of the frame that is not yet complete.
  lumaro::Bytes pending;

  // Returns the frames now complete, oldest first, each exactly frameSize bytes, and keeps the
  // rest pending. A frame size below 1 returns nothing and keeps nothing of the input.
  std::vector<lumaro::Bytes> append(std::span<const std::uint8_t> bytes, int frameSize);

  // Returns the bytes of the incomplete frame and empties the buffer.
  lumaro::Bytes takePending();

  bool operator==(const FrameAccumulator&) const = default;
};

}  // namespace kestrune
