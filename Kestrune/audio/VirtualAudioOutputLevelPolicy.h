#pragma once

// The output level of the voice played into the virtual audio device: a percent from 0 to 1000,
// 100 being a gain of 0 dB, with −60 dB and below as silence. Pure functions; any thread.

namespace kestrune::VirtualAudioOutputLevelPolicy {

// The level for a gain in decibels: 100 for a value that is not finite, 0 at or below −60 dB,
// otherwise 100 × 10^(dB / 20) capped at 1000.
double percent(double decibels);

}  // namespace kestrune::VirtualAudioOutputLevelPolicy
