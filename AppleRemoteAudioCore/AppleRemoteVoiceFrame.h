#pragma once

// A Siri Remote voice frame: one Opus packet of a voice notification, with the connection and
// attribute it arrived on; and the reader of such notifications from a text dump line or from the
// bytes of one L2CAP packet. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"

namespace lumaro::remoteaudio {

struct AppleRemoteVoiceFrame {
  // As the dump line writes it, or "0x" and four upper-case hexadecimal digits.
  std::string connectionHandle;
  std::uint16_t attributeHandle = 0;
  std::uint16_t sequence = 0;
  // The Opus packet, its TOC byte first.
  Bytes opusPayload;

  friend bool operator==(const AppleRemoteVoiceFrame&, const AppleRemoteVoiceFrame&) = default;
};

struct AppleRemoteVoiceFrameParser {
  // A dump line: any leading fields, a handle token ("0x" and four characters), "RECV", then the
  // packet as two-digit hexadecimal tokens to the end of the line.
  static std::optional<AppleRemoteVoiceFrame> parse(std::string_view line);
  // The first ATT notification on channel 4 in `bytes` (04 00 1B, attribute handle, two value
  // bytes, sequence, Opus length of at least 2, an Opus packet whose TOC byte is 0xB8); the first
  // such marker alone decides.
  static std::optional<AppleRemoteVoiceFrame> parse(std::span<const std::uint8_t> bytes,
                                                    std::string_view handle);
};

// "0x%04X" of a connection handle.
std::string connectionHandleText(std::uint16_t handle);

}  // namespace lumaro::remoteaudio
