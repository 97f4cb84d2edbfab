#include "Platform/audio/AudioPCMBuffer.h"

#include <algorithm>
#include <cmath>

namespace lumaro::platform {

std::unique_ptr<AudioPCMBuffer> AudioPCMBuffer::make(const AudioFormat& format,
                                                     std::uint32_t frameCapacity) {
  if (format.channelCount == 0 || !(format.sampleRate > 0) || !std::isfinite(format.sampleRate) ||
      frameCapacity == 0 || frameCapacity > kMaximumFrameCapacity || format.channelCount > 64) {
    return nullptr;
  }
  return std::unique_ptr<AudioPCMBuffer>(new AudioPCMBuffer(format, frameCapacity));
}

AudioPCMBuffer::AudioPCMBuffer(const AudioFormat& format, std::uint32_t frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
  const std::uint32_t count = format.bufferCount();
  storage_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    storage_[i].assign(static_cast<std::size_t>(frameCapacity) * format.bytesPerFrame(), 0);
    list_.push_back({.channels = format.interleaved ? format.channelCount : 1,
                     .data = storage_[i].data(),
                     .byteSize = 0});
  }
}

void AudioPCMBuffer::setFrameLength(std::uint32_t frames) {
  frameLength_ = std::min(frames, frameCapacity_);
  for (auto& entry : list_) {
    entry.byteSize = frameLength_ * format_.bytesPerFrame();
  }
}

const std::uint8_t* AudioPCMBuffer::channelBytes(std::uint32_t channel,
                                                 AudioSampleType type) const {
  if (format_.sampleType != type || format_.interleaved || channel >= list_.size()) {
    return nullptr;
  }
  return list_[channel].data;
}

float* AudioPCMBuffer::floatChannelData(std::uint32_t channel) {
  return reinterpret_cast<float*>(
      const_cast<std::uint8_t*>(channelBytes(channel, AudioSampleType::float32)));
}

const float* AudioPCMBuffer::floatChannelData(std::uint32_t channel) const {
  return reinterpret_cast<const float*>(channelBytes(channel, AudioSampleType::float32));
}

std::int16_t* AudioPCMBuffer::int16ChannelData(std::uint32_t channel) {
  return reinterpret_cast<std::int16_t*>(
      const_cast<std::uint8_t*>(channelBytes(channel, AudioSampleType::int16)));
}

const std::int16_t* AudioPCMBuffer::int16ChannelData(std::uint32_t channel) const {
  return reinterpret_cast<const std::int16_t*>(channelBytes(channel, AudioSampleType::int16));
}

}  // namespace lumaro::platform
