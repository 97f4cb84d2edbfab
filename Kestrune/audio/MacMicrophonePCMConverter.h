#pragma once

// Turns the Mac microphone's captured buffers, in whatever format the input delivers, into
// batches of 16 kHz mono signed 16-bit samples, through the platform's sample converter. Each
// call hands the converter one buffer (or, to flush, none and the end of the stream) and
// delivers every batch the converter fills before it runs dry; once the converter has ended,
// further calls do nothing. The capture queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Expected.h"
#include "Platform/audio/AudioSampleConverter.h"

namespace kestrune {

class MacMicrophonePCMConverter final {
 public:
  // What a conversion throws: the converter's own error, or none when the capture failed
  // (an output buffer that cannot be made, an error status without an error).
  struct ConversionError {
    std::optional<lumaro::platform::AudioConverterError> converterError;
  };

  // 16-bit signed integer samples, 16 000 Hz, one channel, non-interleaved.
  static const lumaro::platform::AudioFormat kOutputFormat;
  // Frames of headroom in every output buffer, and the whole size of a flush's.
  static constexpr std::uint32_t kHeadroomFrames = 512;

  // None when the input format has no rate or no channels, or no converter can be made.
  static std::unique_ptr<MacMicrophonePCMConverter> make(
      const lumaro::platform::AudioFormat& inputFormat);

  // Converts `buffer` (none: flush) and calls `deliver` synchronously with each non-empty batch.
  lumaro::Expected<void, ConversionError> convert(
      const lumaro::platform::AudioPCMBuffer* buffer,
      const std::function<void(std::vector<std::int16_t>)>& deliver);

  bool ended() const { return ended_; }

 private:
  explicit MacMicrophonePCMConverter(std::unique_ptr<lumaro::platform::AudioSampleConverter> c);

  std::unique_ptr<lumaro::platform::AudioSampleConverter> converter_;
  bool ended_ = false;
};

}  // namespace kestrune
