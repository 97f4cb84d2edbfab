#include "Kestrune/audio/MacMicrophonePCMConverter.h"

#include <cmath>

namespace kestrune {

using lumaro::platform::AudioConverterError;
using lumaro::platform::AudioConverterInputStatus;
using lumaro::platform::AudioConverterOutputStatus;
using lumaro::platform::AudioFormat;
using lumaro::platform::AudioPCMBuffer;
using lumaro::platform::AudioSampleConverter;
using lumaro::platform::AudioSampleType;

const AudioFormat MacMicrophonePCMConverter::kOutputFormat{16000.0, 1, AudioSampleType::int16,
                                                           false};

std::unique_ptr<MacMicrophonePCMConverter> MacMicrophonePCMConverter::make(
    const AudioFormat& inputFormat) {
  if (!(inputFormat.sampleRate > 0) || inputFormat.channelCount == 0) {
    return nullptr;
  }
  auto converter = AudioSampleConverter::make(inputFormat, kOutputFormat);
  if (!converter) {
    return nullptr;
  }
  return std::unique_ptr<MacMicrophonePCMConverter>(
      new MacMicrophonePCMConverter(std::move(converter)));
}

MacMicrophonePCMConverter::MacMicrophonePCMConverter(std::unique_ptr<AudioSampleConverter> c)
    : converter_(std::move(c)) {}

lumaro::Expected<void, MacMicrophonePCMConverter::ConversionError>
MacMicrophonePCMConverter::convert(const AudioPCMBuffer* buffer,
                                   const std::function<void(std::vector<std::int16_t>)>& deliver) {
  if (ended_) {
    return {};
  }
  std::uint32_t capacity = kHeadroomFrames;
  if (buffer != nullptr) {
    const double rate = converter_->inputFormat().sampleRate;
    capacity += static_cast<std::uint32_t>(
        std::ceil(static_cast<double>(buffer->frameLength()) * 16000.0 / rate));
  }
  bool handed = false;
  const lumaro::platform::AudioConverterInputProvider provider =
      [&](AudioConverterInputStatus& status) -> const AudioPCMBuffer* {
    if (buffer == nullptr) {
      status = AudioConverterInputStatus::endOfStream;
      return nullptr;
    }
    if (handed) {
      status = AudioConverterInputStatus::noDataNow;
      return nullptr;
    }
    handed = true;
    status = AudioConverterInputStatus::haveData;
    return buffer;
  };
  while (true) {
    auto output = AudioPCMBuffer::make(kOutputFormat, capacity);
    if (!output) {
      return lumaro::unexpected(ConversionError{});
    }
    std::optional<AudioConverterError> error;
    const AudioConverterOutputStatus status = converter_->convert(*output, error, provider);
    const std::uint32_t frames = output->frameLength();
    if (const std::int16_t* samples = output->int16ChannelData(0); frames > 0 && samples) {
      deliver(std::vector<std::int16_t>(samples, samples + frames));
    }
    switch (status) {
      case AudioConverterOutputStatus::error:
        // The converter always names its error; without one the capture failed.
        return lumaro::unexpected(ConversionError{error});
      case AudioConverterOutputStatus::inputRanDry:
      case AudioConverterOutputStatus::endOfStream:
      case AudioConverterOutputStatus::haveData:
        if (error) {
          return lumaro::unexpected(ConversionError{error});
        }
        break;
    }
    if (status == AudioConverterOutputStatus::inputRanDry) {
      return {};
    }
    if (status == AudioConverterOutputStatus::endOfStream) {
      ended_ = true;
      return {};
    }
    if (frames == 0) {
      return {};
    }
  }
}

}  // namespace kestrune
