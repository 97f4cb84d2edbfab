#pragma once

// Smooths and scales decoded voice samples (16 kHz mono, signed 16-bit). Pure.

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune::PCMPostprocessor {

inline constexpr double minimumGainDB = -24.0;
inline constexpr double maximumGainDB = 24.0;

// Returns as many samples as given: every interior sample becomes (previous + 2 × current +
// next) >> 2 of the unsmoothed input, then all are scaled by the gain (limited to -24...24 dB,
// 0 dB when not finite), rounded half away from zero and clamped to the 16-bit range.
std::vector<std::int16_t> process(std::span<const std::int16_t> samples, double gainDB);

}  // namespace kestrune::PCMPostprocessor
