#pragma once

// What the application plays for a remote's decoded voice stream: each whole frame smoothed at
// 0 dB as the Bluetooth bridge delivers it (a partial last frame is discarded at the stop). The
// voice-road tests compare what a sink heard with it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Kestrune/bluetooth/PCMPostprocessor.h"

namespace kestrune::test {

inline std::vector<std::int16_t> smoothedFrames(const std::vector<std::int16_t>& decoded) {
  constexpr std::size_t frameSamples = 240;
  std::vector<std::int16_t> played;
  for (std::size_t at = 0; at + frameSamples <= decoded.size(); at += frameSamples) {
    const std::vector<std::int16_t> frame(
        decoded.begin() + static_cast<std::ptrdiff_t>(at),
        decoded.begin() + static_cast<std::ptrdiff_t>(at + frameSamples));
    const std::vector<std::int16_t> smoothed = PCMPostprocessor::process(frame, 0.0);
    played.insert(played.end(), smoothed.begin(), smoothed.end());
  }
  return played;
}

}  // namespace kestrune::test
