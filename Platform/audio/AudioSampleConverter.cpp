#include "Platform/audio/AudioSampleConverter.h"

#include <cerrno>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace lumaro::platform {

namespace {

AVSampleFormat sampleFormatOf(const AudioFormat& format) {
  const bool planar = !format.interleaved && format.channelCount > 1;
  if (format.sampleType == AudioSampleType::int16) {
    return planar ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
  }
  return planar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
}

bool usable(const AudioFormat& format) {
  return format.sampleRate > 0 && std::isfinite(format.sampleRate) && format.sampleRate < 1e7 &&
         format.channelCount > 0 && format.channelCount <= 64;
}

AudioConverterError libraryError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return AudioConverterError{code, text};
}

// The data pointers of a list in the converter's format, or nothing when the list does not
// match it.
std::optional<std::vector<std::uint8_t*>> planesOf(const std::vector<AudioBufferEntry>& list,
                                                   const AudioFormat& format,
                                                   std::uint32_t frames) {
  if (list.size() != format.bufferCount()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t*> planes;
  for (const auto& entry : list) {
    if (entry.data == nullptr || static_cast<std::uint64_t>(entry.byteSize) <
                                     static_cast<std::uint64_t>(frames) * format.bytesPerFrame()) {
      return std::nullopt;
    }
    planes.push_back(entry.data);
  }
  return planes;
}

}  // namespace

std::unique_ptr<AudioSampleConverter> AudioSampleConverter::make(const AudioFormat& input,
                                                                 const AudioFormat& output) {
  if (!usable(input) || !usable(output)) {
    return nullptr;
  }
  AVChannelLayout inLayout{};
  AVChannelLayout outLayout{};
  av_channel_layout_default(&inLayout, static_cast<int>(input.channelCount));
  av_channel_layout_default(&outLayout, static_cast<int>(output.channelCount));
  SwrContext* context = nullptr;
  int status = swr_alloc_set_opts2(&context, &outLayout, sampleFormatOf(output),
                                   static_cast<int>(std::lround(output.sampleRate)), &inLayout,
                                   sampleFormatOf(input),
                                   static_cast<int>(std::lround(input.sampleRate)), 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (status >= 0) {
    status = swr_init(context);
  }
  if (status < 0) {
    swr_free(&context);
    return nullptr;
  }
  return std::unique_ptr<AudioSampleConverter>(new AudioSampleConverter(input, output, context));
}

AudioSampleConverter::AudioSampleConverter(const AudioFormat& input, const AudioFormat& output,
                                           SwrContext* context)
    : input_(input), output_(output), context_(context) {}

AudioSampleConverter::~AudioSampleConverter() {
  swr_free(&context_);
}

AudioConverterOutputStatus AudioSampleConverter::convert(
    AudioPCMBuffer& output, std::optional<AudioConverterError>& error,
    const AudioConverterInputProvider& provider) {
  error.reset();
  output.setFrameLength(0);
  if (output.format() != output_) {
    error = libraryError(AVERROR(EINVAL));
    return AudioConverterOutputStatus::error;
  }
  const std::uint32_t capacity = output.frameCapacity();
  // The full capacity's byte sizes, so the planes can be written past the current length.
  output.setFrameLength(capacity);
  auto outPlanes = planesOf(output.bufferList(), output_, capacity);
  output.setFrameLength(0);
  if (!outPlanes) {
    error = libraryError(AVERROR(EINVAL));
    return AudioConverterOutputStatus::error;
  }
  std::uint32_t written = 0;
  // Writes what the library gives for `in` (null: drains it) after what is written already.
  auto run = [&](const std::uint8_t** in, int inFrames) -> int {
    std::vector<std::uint8_t*> at;
    for (std::uint8_t* plane : *outPlanes) {
      at.push_back(plane + static_cast<std::size_t>(written) * output_.bytesPerFrame());
    }
    return swr_convert(context_, at.data(), static_cast<int>(capacity - written), in, inFrames);
  };
  // Input taken earlier stays in the library; give it out first.
  static const std::uint8_t* const kNoInput[64] = {};
  while (written < capacity) {
    if (flushing_) {
      const int produced = run(nullptr, 0);
      if (produced < 0) {
        error = libraryError(produced);
        output.setFrameLength(written);
        return AudioConverterOutputStatus::error;
      }
      written += static_cast<std::uint32_t>(produced);
      output.setFrameLength(written);
      return written < capacity || produced == 0 ? AudioConverterOutputStatus::endOfStream
                                                 : AudioConverterOutputStatus::haveData;
    }
    const int held = run(const_cast<const std::uint8_t**>(kNoInput), 0);
    if (held < 0) {
      error = libraryError(held);
      output.setFrameLength(written);
      return AudioConverterOutputStatus::error;
    }
    written += static_cast<std::uint32_t>(held);
    if (written >= capacity) {
      break;
    }
    AudioConverterInputStatus status = AudioConverterInputStatus::noDataNow;
    const AudioPCMBuffer* buffer = provider ? provider(status) : nullptr;
    if (status == AudioConverterInputStatus::endOfStream) {
      flushing_ = true;
      continue;
    }
    if (status == AudioConverterInputStatus::noDataNow || buffer == nullptr) {
      output.setFrameLength(written);
      return AudioConverterOutputStatus::inputRanDry;
    }
    const auto inPlanes = buffer->format() == input_
                              ? planesOf(buffer->bufferList(), input_, buffer->frameLength())
                              : std::nullopt;
    if (!inPlanes) {
      output.setFrameLength(written);
      error = libraryError(AVERROR(EINVAL));
      return AudioConverterOutputStatus::error;
    }
    const int produced = run(const_cast<const std::uint8_t**>(inPlanes->data()),
                             static_cast<int>(buffer->frameLength()));
    if (produced < 0) {
      output.setFrameLength(written);
      error = libraryError(produced);
      return AudioConverterOutputStatus::error;
    }
    written += static_cast<std::uint32_t>(produced);
  }
  output.setFrameLength(written);
  return AudioConverterOutputStatus::haveData;
}

}  // namespace lumaro::platform
