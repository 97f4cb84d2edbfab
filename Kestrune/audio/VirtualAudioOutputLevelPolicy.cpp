#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"

#include <algorithm>
#include <cmath>

namespace kestrune::VirtualAudioOutputLevelPolicy {

namespace {

constexpr double kReferencePercent = 100;
constexpr double kMaximumPercent = 1000;
constexpr double kSilenceDecibels = -60;
// 16-bit samples are divided by the largest positive value, so −32768 comes out just below −1.
constexpr float kSampleFullScale = 32767;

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

double decibels(double percent) {
  double level = std::isfinite(percent) ? percent : kReferencePercent;
  if (level <= 0) {
    return kSilenceDecibels;
  }
  level = std::min(level, kMaximumPercent);
  const double gain = 20 * std::log10(level / kReferencePercent);
  return std::round(gain * 100) / 100;
}

std::vector<float> scaled(std::span<const std::int16_t> samples, float scale) {
  std::vector<float> output;
  output.reserve(samples.size());
  for (std::int16_t sample : samples) {
    const float value = static_cast<float>(sample) / kSampleFullScale * scale;
    output.push_back(std::isfinite(value) ? std::clamp(value, -1.0F, 1.0F) : 0.0F);
  }
  return output;
}

}  // namespace kestrune::VirtualAudioOutputLevelPolicy
