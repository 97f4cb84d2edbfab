#pragma once

// The ATVV (Android TV voice over Bluetooth Low Energy) messages as Kestrune speaks them: the
// host's commands, the remote's control notifications and the capabilities answer. Pure data
// transformation, shared by every ATVV voice source; no Bluetooth objects, no timers. All
// multi-byte numbers on the wire are big-endian.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "Foundation/Bytes.h"
#include "Foundation/Uuid.h"

namespace kestrune {

// The remote's negotiated capabilities. The defaults are what a link assumes before any
// answer arrives.
struct ATVVCapabilities {
  std::uint16_t version = 0x0100;  // major in the high byte, minor in the low byte
  std::uint8_t codecs = 0x02;      // codec mask; bit 0x02 is the 16 kHz ADPCM codec
  std::uint8_t interaction = 0x03;
  int frameSize = 120;             // bytes per ADPCM codec frame
  std::uint8_t selectedCodec = 2;  // 2: 16 kHz ADPCM, 1: 8 kHz ADPCM
  double sampleRate = 16000.0;

  // Reads a capabilities answer (first byte 0x0B, at least 7 bytes); no result for anything
  // else, including a version 0.x answer shorter than 9 bytes.
  static std::optional<ATVVCapabilities> parse(std::span<const std::uint8_t> message);

  bool operator==(const ATVVCapabilities&) const = default;
};

// The remote's control notifications.

// 0x0B: the answer to the capabilities request; `capabilities` is absent when it does not parse.
struct ATVVCapabilitiesAnswer {
  std::optional<ATVVCapabilities> capabilities;
  bool operator==(const ATVVCapabilitiesAnswer&) const = default;
};

// 0x04: the remote starts a stream.
struct ATVVStreamStart {
  struct Format {
    std::uint8_t interaction = 0;
    std::uint8_t codec = 0;  // 2 is 16 kHz ADPCM; anything else is 8 kHz
    double sampleRate() const { return codec == 2 ? 16000.0 : 8000.0; }
    bool operator==(const Format&) const = default;
  };
  std::optional<Format> format;  // absent when the message has fewer than 3 bytes
  std::uint8_t session = 0;      // 0 when the message has fewer than 4 bytes
  bool operator==(const ATVVStreamStart&) const = default;
};

// 0x00: the remote stops the stream.
struct ATVVStreamStop {
  static constexpr std::uint8_t timeoutReason = 0x08;
  std::optional<std::uint8_t> reason;
  // Any reason other than a time-out, a missing one included, is a release.
  bool isTimeout() const { return reason == timeoutReason; }
  bool operator==(const ATVVStreamStop&) const = default;
};

// 0x08: the remote asks the host to open the microphone.
struct ATVVMicrophoneOpenRequest {
  bool operator==(const ATVVMicrophoneOpenRequest&) const = default;
};

// 0x0A (at least 7 bytes): re-seeds the decoder before the next frame. The values are as
// sent; the decoder clamps them when it applies them.
struct ATVVAudioSync {
  std::int16_t predictor = 0;
  std::uint8_t stepIndex = 0;
  bool operator==(const ATVVAudioSync&) const = default;
};

using ATVVControlMessage = std::variant<ATVVCapabilitiesAnswer, ATVVStreamStart, ATVVStreamStop,
                                        ATVVMicrophoneOpenRequest, ATVVAudioSync>;

namespace ATVVProtocol {

// The first byte of each message. The remote's control notifications:
inline constexpr std::uint8_t streamStopType = 0x00;
inline constexpr std::uint8_t streamStartType = 0x04;
inline constexpr std::uint8_t microphoneOpenRequestType = 0x08;
inline constexpr std::uint8_t audioSyncType = 0x0A;
inline constexpr std::uint8_t capabilitiesAnswerType = 0x0B;
// The host's commands:
inline constexpr std::uint8_t microphoneOpenType = 0x0C;
inline constexpr std::uint8_t microphoneCloseType = 0x0D;
inline constexpr std::uint8_t microphoneExtendType = 0x0E;

// The version 1.0 capabilities request: version 1.0, codec mask 0x0003, interaction 0x03.
inline constexpr std::array<std::uint8_t, 6> getCapabilitiesV10 = {0x0A, 0x01, 0x00,
                                                                   0x00, 0x03, 0x03};

// The GATT identifiers of the voice service ("AB5E0001-5A21-4F05-BC7D-AF01F617B664") and of its
// transmit (written by the host), audio and control (notified by the remote) characteristics.
lumaro::Uuid serviceUUID();
lumaro::Uuid transmitUUID();
lumaro::Uuid audioUUID();
lumaro::Uuid controlUUID();

// Version 1.0 or later: a version value above 255.
constexpr bool isVersion1OrLater(std::uint16_t version) {
  return version > 0x00FF;
}

// The host's microphone-open command: 0x0C 0x00, followed by the selected codec before 1.0.
lumaro::Bytes microphoneOpenCommand(const ATVVCapabilities& capabilities);

// The host's microphone-close command: 0x0D and the stream's session byte, 0x0D alone before 1.0.
lumaro::Bytes microphoneCloseCommand(std::uint16_t version, std::uint8_t session);

// Classifies one control notification. No result for an empty message, an unknown first byte
// and an audio sync shorter than 7 bytes.
std::optional<ATVVControlMessage> parseControl(std::span<const std::uint8_t> message);

// How many frames of frameSamples samples a stream of the given duration should have carried
// at 16 kHz, rounded half away from zero; 0 when either argument is 0 or negative.
std::int64_t expectedFrameCount(std::int64_t durationMilliseconds, std::int64_t frameSamples);

}  // namespace ATVVProtocol

}  // namespace kestrune
