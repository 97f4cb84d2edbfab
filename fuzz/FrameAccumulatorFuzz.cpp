// Fuzzes the frame cutter with notifications of any length and a frame size that may change
// between them. Each step of the input is: one byte of frame size (minus 8, so that sizes
// below 1 occur), one byte of length, then up to that many bytes of notification. Whatever the
// steps, the frames and the pending bytes must be exactly the joined notifications.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "Foundation/Bytes.h"
#include "Kestrune/bluetooth/FrameAccumulator.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(frame_accumulator)(const std::uint8_t* data, std::size_t size) {
  kestrune::FrameAccumulator accumulator;
  lumaro::Bytes joined;  // every byte accepted so far
  lumaro::Bytes cut;     // every byte returned in a frame so far
  std::size_t offset = 0;
  while (offset + 2 <= size) {
    const int frameSize = static_cast<int>(data[offset]) - 8;
    const std::size_t length = std::min<std::size_t>(data[offset + 1], size - offset - 2);
    const std::span<const std::uint8_t> notification(data + offset + 2, length);
    offset += 2 + length;
    const auto frames = accumulator.append(notification, frameSize);
    if (frameSize < 1) {
      if (!frames.empty())
        std::abort();
      continue;
    }
    joined.insert(joined.end(), notification.begin(), notification.end());
    for (const auto& frame : frames) {
      if (frame.size() != static_cast<std::size_t>(frameSize))
        std::abort();
      cut.insert(cut.end(), frame.begin(), frame.end());
    }
    if (accumulator.pending.size() >= static_cast<std::size_t>(frameSize))
      std::abort();
    lumaro::Bytes whole = cut;
    whole.insert(whole.end(), accumulator.pending.begin(), accumulator.pending.end());
    if (whole != joined)
      std::abort();
  }
  const lumaro::Bytes tail = accumulator.takePending();
  if (!accumulator.pending.empty() || cut.size() + tail.size() != joined.size())
    std::abort();
  return 0;
}
