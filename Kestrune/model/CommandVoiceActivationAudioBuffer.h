#pragma once

// A bounded pre-roll of voice samples (16-bit mono at 16 kHz) that arrive while a voice start
// waits for the output or the voice key; only the newest samples are kept. The voice road that
// owns it arms it when its start begins to wait, takes the samples when the start completes and
// disarms it when the start is abandoned. Plain value; main queue only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

struct CommandVoiceActivationAudioBuffer {
  explicit CommandVoiceActivationAudioBuffer(std::size_t maximumSampleCount)
      : maximumSampleCount_(maximumSampleCount) {}

  std::size_t maximumSampleCount() const { return maximumSampleCount_; }

  // Oldest first; never longer than maximumSampleCount().
  std::vector<std::int16_t> samples;
  // Samples are taken only while a start of the road waits.
  bool isWaiting = false;

  // Takes the batch while waiting, dropping the oldest samples beyond the capacity; answers
  // whether it was taken.
  bool appendIfWaiting(std::span<const std::int16_t> batch);
  // Empties the buffer and starts waiting.
  void arm();
  // Stops waiting and empties the buffer, keeping its storage for the next start.
  void disarm();
  // The waiting samples, oldest first; the buffer stops waiting.
  std::vector<std::int16_t> takeSamples();

  friend bool operator==(const CommandVoiceActivationAudioBuffer&,
                         const CommandVoiceActivationAudioBuffer&) = default;

 private:
  std::size_t maximumSampleCount_;
};

}  // namespace kestrune
