#pragma once

// Converts linear PCM from one format to another (rate, channel count, sample type) over
// libswresample, in the pull model of the platform's converter: each call fills one output
// buffer, asking an input provider for input as it needs it; the provider answers each request
// with a buffer and "have data", with nothing and "no data now", or with nothing and "end of
// stream", after which what the converter still holds is flushed out. Channels are mixed with
// the library's default matrix. A pure computation: one thread at a time, no simulated twin.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/audio/AudioPCMBuffer.h"

struct SwrContext;

namespace lumaro::platform {

enum class AudioConverterInputStatus {
  haveData,
  noDataNow,
  endOfStream,
};

enum class AudioConverterOutputStatus {
  // The output is full; more may follow.
  haveData,
  // The provider had no more input for now.
  inputRanDry,
  // The provider ended the stream and everything held has been written.
  endOfStream,
  error,
};

// The library's error: its (negative) code and its text.
struct AudioConverterError {
  int code = 0;
  std::string description;
  friend bool operator==(const AudioConverterError&, const AudioConverterError&) = default;
};

// Answers one request for input: a buffer (valid until the next request or the end of the
// call) with haveData, or null with another status.
using AudioConverterInputProvider =
    std::function<const AudioPCMBuffer*(AudioConverterInputStatus& status)>;

class AudioSampleConverter final {
 public:
  // None when either format has no rate or no channels or the library refuses the pair.
  static std::unique_ptr<AudioSampleConverter> make(const AudioFormat& input,
                                                    const AudioFormat& output);
  ~AudioSampleConverter();
  AudioSampleConverter(const AudioSampleConverter&) = delete;
  AudioSampleConverter& operator=(const AudioSampleConverter&) = delete;

  const AudioFormat& inputFormat() const { return input_; }
  const AudioFormat& outputFormat() const { return output_; }

  // Fills `output` (in the output format) from its start, setting its frame length, and says
  // why it stopped. On `error`, `error` holds the library's error; an input buffer whose format
  // or buffer list does not match the input format is refused as the library refuses invalid
  // arguments.
  AudioConverterOutputStatus convert(AudioPCMBuffer& output,
                                     std::optional<AudioConverterError>& error,
                                     const AudioConverterInputProvider& provider);

 private:
  AudioSampleConverter(const AudioFormat& input, const AudioFormat& output, SwrContext* context);

  AudioFormat input_;
  AudioFormat output_;
  SwrContext* context_;
  // Set once the provider ended the stream: the library is being drained.
  bool flushing_ = false;
};

}  // namespace lumaro::platform
