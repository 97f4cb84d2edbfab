#pragma once

// Linear PCM as the audio engines hand it around: a stream format (rate, channels, sample
// type, interleaving) and a buffer of frames in that format, held as an audio buffer list: one
// buffer per channel when non-interleaved, one buffer of all channels when interleaved. The list
// is open to backends, which may hand out lists that do not match their format, as a faulty
// driver might; readers check. Plain values; one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumaro::platform {

enum class AudioSampleType {
  float32,
  int16,
};

struct AudioFormat {
  double sampleRate = 0;
  std::uint32_t channelCount = 0;
  AudioSampleType sampleType = AudioSampleType::float32;
  bool interleaved = false;

  // The number of buffers a list of this format holds.
  std::uint32_t bufferCount() const { return interleaved ? 1 : channelCount; }
  std::uint32_t bytesPerSample() const { return sampleType == AudioSampleType::int16 ? 2 : 4; }
  // Bytes of one frame in one buffer of the list.
  std::uint32_t bytesPerFrame() const {
    return bytesPerSample() * (interleaved ? channelCount : 1);
  }

  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// One entry of an audio buffer list. `data` may be null in a faulty list.
struct AudioBufferEntry {
  std::uint32_t channels = 0;
  std::uint8_t* data = nullptr;
  std::uint32_t byteSize = 0;
};

class AudioPCMBuffer {
 public:
  // The largest capacity a buffer is made with, in frames.
  static constexpr std::uint32_t kMaximumFrameCapacity = 1U << 24;

  // A buffer of `frameCapacity` frames, zeroed, with a frame length of 0; none when the format
  // has no channels or no rate, or the capacity is 0 or above the maximum.
  static std::unique_ptr<AudioPCMBuffer> make(const AudioFormat& format,
                                              std::uint32_t frameCapacity);

  AudioPCMBuffer(const AudioPCMBuffer&) = delete;
  AudioPCMBuffer& operator=(const AudioPCMBuffer&) = delete;

  const AudioFormat& format() const { return format_; }
  std::uint32_t frameCapacity() const { return frameCapacity_; }
  std::uint32_t frameLength() const { return frameLength_; }
  // Sets the frames in use (at most the capacity) and each buffer's byte size to match.
  void setFrameLength(std::uint32_t frames);

  std::vector<AudioBufferEntry>& bufferList() { return list_; }
  const std::vector<AudioBufferEntry>& bufferList() const { return list_; }

  // The samples of one channel of a non-interleaved buffer of that type; null when the format
  // differs or the list has no such buffer.
  float* floatChannelData(std::uint32_t channel);
  const float* floatChannelData(std::uint32_t channel) const;
  std::int16_t* int16ChannelData(std::uint32_t channel);
  const std::int16_t* int16ChannelData(std::uint32_t channel) const;

 private:
  AudioPCMBuffer(const AudioFormat& format, std::uint32_t frameCapacity);
  const std::uint8_t* channelBytes(std::uint32_t channel, AudioSampleType type) const;

  AudioFormat format_;
  std::uint32_t frameCapacity_ = 0;
  std::uint32_t frameLength_ = 0;
  std::vector<std::vector<std::uint8_t>> storage_;
  std::vector<AudioBufferEntry> list_;
};

}  // namespace lumaro::platform
