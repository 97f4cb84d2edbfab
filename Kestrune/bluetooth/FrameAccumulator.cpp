#include "Kestrune/bluetooth/FrameAccumulator.h"

#include <algorithm>
#include <utility>

namespace kestrune {

namespace {

// Appends bytes [from, to) of pending followed by input, without joining the two first.
void appendJoined(lumaro::Bytes& out, const lumaro::Bytes& pending,
                  std::span<const std::uint8_t> input, std::size_t from, std::size_t to) {
  const std::size_t held = pending.size();
  if (from < held) {
    const std::size_t end = std::min(to, held);
    out.insert(out.end(), pending.begin() + from, pending.begin() + end);
    from = end;
  }
  if (from < to)
    out.insert(out.end(), input.begin() + (from - held), input.begin() + (to - held));
}

}  // namespace

std::vector<lumaro::Bytes> FrameAccumulator::append(std::span<const std::uint8_t> bytes,
                                                    int frameSize) {
  if (frameSize < 1)
    return {};
  const auto size = static_cast<std::size_t>(frameSize);
  const std::size_t total = pending.size() + bytes.size();
  const std::size_t count = total / size;
  std::vector<lumaro::Bytes> frames;
  frames.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    lumaro::Bytes frame;
    frame.reserve(size);
    appendJoined(frame, pending, bytes, i * size, (i + 1) * size);
    frames.push_back(std::move(frame));
  }
  if (count == 0) {
    pending.insert(pending.end(), bytes.begin(), bytes.end());
  } else {
    lumaro::Bytes rest;
    appendJoined(rest, pending, bytes, count * size, total);
    pending = std::move(rest);
  }
  return frames;
}

lumaro::Bytes FrameAccumulator::takePending() {
  return std::exchange(pending, {});
}

}  // namespace kestrune
