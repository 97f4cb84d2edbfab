#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"

#include <cmath>

namespace kestrune::VirtualAudioOutputLevelPolicy {

namespace {

constexpr double kReferencePercent = 100;
constexpr double kMaximumPercent = 1000;
constexpr double kSilenceDecibels = -60;

}  // namespace

double percent(double decibels) {
  if (!std::isfinite(decibels)) {
    return kReferencePercent;
  }
  if (decibels <= kSilenceDecibels) {
    return 0;
  }
  const double level = kReferencePercent * std::pow(10.0, decibels / 20);
  if (!std::isfinite(level)) {
    return kReferencePercent;
  }
  return level >= kMaximumPercent ? kMaximumPercent : level;
}

}  // namespace kestrune::VirtualAudioOutputLevelPolicy
