#include "Kestrune/bluetooth/ATVVProtocol.h"

#include <cmath>
#include <limits>

namespace kestrune {

namespace {

constexpr std::size_t capabilitiesMinimumLength = 7;
// Version 0.x answers, and 1.x answers with a two-byte codec mask, are at least this long.
constexpr std::size_t capabilitiesWideLength = 9;
constexpr std::size_t audioSyncMinimumLength = 7;
constexpr int defaultFrameSize = 120;
constexpr std::uint8_t codec16kHz = 0x02;

}  // namespace

std::optional<ATVVCapabilities> ATVVCapabilities::parse(std::span<const std::uint8_t> message) {
  if (message.size() < capabilitiesMinimumLength ||
      message[0] != ATVVProtocol::capabilitiesAnswerType)
    return std::nullopt;
  ATVVCapabilities result;
  const std::uint8_t major = message[1];
  const std::uint8_t minor = message[2];
  result.version = static_cast<std::uint16_t>(major << 8 | minor);
  if (major != 0) {
    result.codecs = message[3];
    result.interaction = message[4];
    // A 1.x remote that sends a two-byte codec mask puts the mask in byte 4.
    if (message.size() >= capabilitiesWideLength && message[3] == 0) {
      if (message[4] & 0x03) {
        result.codecs = message[4];
        result.interaction = 0x03;
      } else {
        result.codecs = 0;
        result.interaction = message[4];
      }
    }
  } else {
    if (message.size() < capabilitiesWideLength)
      return std::nullopt;
    result.codecs = message[4];
    result.interaction = 0;
  }
  const int frameSize = message[5] << 8 | message[6];
  result.frameSize = frameSize == 0 ? defaultFrameSize : frameSize;
  if (result.codecs & codec16kHz) {
    result.selectedCodec = 2;
    result.sampleRate = 16000.0;
  } else {
    result.selectedCodec = 1;
    result.sampleRate = 8000.0;
  }
  return result;
}

namespace ATVVProtocol {

namespace {

// AB5E000x-5A21-4F05-BC7D-AF01F617B664
lumaro::Uuid voiceUUID(std::uint8_t index) {
  return lumaro::Uuid(lumaro::Uuid::Bytes{0xAB, 0x5E, 0x00, index, 0x5A, 0x21, 0x4F, 0x05, 0xBC,
                                          0x7D, 0xAF, 0x01, 0xF6, 0x17, 0xB6, 0x64});
}

}  // namespace

lumaro::Uuid serviceUUID() {
  return voiceUUID(0x01);
}
lumaro::Uuid transmitUUID() {
  return voiceUUID(0x02);
}
lumaro::Uuid audioUUID() {
  return voiceUUID(0x03);
}
lumaro::Uuid controlUUID() {
  return voiceUUID(0x04);
}

lumaro::Bytes microphoneOpenCommand(const ATVVCapabilities& capabilities) {
  if (isVersion1OrLater(capabilities.version))
    return {microphoneOpenType, 0x00};
  return {microphoneOpenType, 0x00, capabilities.selectedCodec};
}

lumaro::Bytes microphoneCloseCommand(std::uint16_t version, std::uint8_t session) {
  if (isVersion1OrLater(version))
    return {microphoneCloseType, session};
  return {microphoneCloseType};
}

std::optional<ATVVControlMessage> parseControl(std::span<const std::uint8_t> message) {
  if (message.empty())
    return std::nullopt;
  switch (message[0]) {
    case capabilitiesAnswerType:
      return ATVVCapabilitiesAnswer{ATVVCapabilities::parse(message)};
    case streamStartType: {
      ATVVStreamStart start;
      if (message.size() >= 3)
        start.format = ATVVStreamStart::Format{.interaction = message[1], .codec = message[2]};
      if (message.size() >= 4)
        start.session = message[3];
      return start;
    }
    case streamStopType: {
      ATVVStreamStop stop;
      if (message.size() >= 2)
        stop.reason = message[1];
      return stop;
    }
    case microphoneOpenRequestType:
      return ATVVMicrophoneOpenRequest{};
    case audioSyncType:
      if (message.size() < audioSyncMinimumLength)
        return std::nullopt;
      return ATVVAudioSync{.predictor = static_cast<std::int16_t>(
                               static_cast<std::uint16_t>(message[4] << 8 | message[5])),
                           .stepIndex = message[6]};
    default:
      return std::nullopt;
  }
}

std::int64_t expectedFrameCount(std::int64_t durationMilliseconds, std::int64_t frameSamples) {
  if (durationMilliseconds <= 0 || frameSamples <= 0)
    return 0;
  // 16 samples per millisecond at 16 kHz.
  const double frameMilliseconds = static_cast<double>(frameSamples) / 16.0;
  const double frames = std::round(static_cast<double>(durationMilliseconds) / frameMilliseconds);
  // Only absurd durations reach the limit; they saturate rather than overflow.
  constexpr double limit = 9.223372036854775807e18;
  if (frames >= limit)
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(frames);
}

}  // namespace ATVVProtocol

}  // namespace kestrune
