#pragma once

// The output level of the voice played into the virtual audio device: a percent from 0 to 1000,
// 100 being a gain of 0 dB, with −60 dB and below as silence; and the scaling of 16-bit voice
// samples by that level. Pure functions; any thread.

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune::VirtualAudioOutputLevelPolicy {

// The level for a gain in decibels: 100 for a value that is not finite, 0 at or below −60 dB,
// otherwise 100 × 10^(dB / 20) capped at 1000.
double percent(double decibels);

// The gain in decibels, to two decimals, of a level: 100 for a value that is not finite, −60 at
// or below 0, and at most 1000.
double decibels(double percent);

// Each sample divided by 32767 and multiplied by `scale`, clamped to −1.0 … 1.0; 0 where that
// is not finite. One output sample per input sample.
std::vector<float> scaled(std::span<const std::int16_t> samples, float scale);

}  // namespace kestrune::VirtualAudioOutputLevelPolicy
