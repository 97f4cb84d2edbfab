#include "Kestrune/model/CommandVoiceActivationAudioBuffer.h"

#include <utility>

namespace kestrune {

bool CommandVoiceActivationAudioBuffer::appendIfWaiting(std::span<const std::int16_t> batch) {
  if (!isWaiting) {
    return false;
  }
  if (batch.size() >= maximumSampleCount_) {
    samples.assign(batch.end() - static_cast<std::ptrdiff_t>(maximumSampleCount_), batch.end());
    return true;
  }
  const std::size_t total = samples.size() + batch.size();
  if (total > maximumSampleCount_) {
    samples.erase(samples.begin(),
                  samples.begin() + static_cast<std::ptrdiff_t>(total - maximumSampleCount_));
  }
  samples.insert(samples.end(), batch.begin(), batch.end());
  return true;
}

void CommandVoiceActivationAudioBuffer::arm() {
  samples.clear();
  isWaiting = true;
}

void CommandVoiceActivationAudioBuffer::disarm() {
  isWaiting = false;
  samples.clear();
}

std::vector<std::int16_t> CommandVoiceActivationAudioBuffer::takeSamples() {
  isWaiting = false;
  return std::exchange(samples, {});
}

}  // namespace kestrune
