#pragma once

// The bytes of a service connection on a stream socket: each message is one frame, a 32-bit
// big-endian length followed by that many bytes. A request's frame holds its selector; a reply's
// frame holds one byte (1 true, 0 false) and the detail text. Pure; one reader per stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"

namespace lumaro::platform {

// No frame of this protocol is longer; a peer that announces more is cut off.
inline constexpr std::size_t kMaximumServiceFrameLength = 4096;

Bytes serviceFrame(std::span<const std::uint8_t> payload);
Bytes serviceRequestFrame(std::string_view selector);
Bytes serviceReplyFrame(bool ok, std::string_view detail);

struct ServiceReplyMessage {
  bool ok = false;
  std::string detail;
  friend bool operator==(const ServiceReplyMessage&, const ServiceReplyMessage&) = default;
};
// A reply's payload; absent when it is not one (empty, or a first byte other than 0 or 1).
std::optional<ServiceReplyMessage> parseServiceReply(std::span<const std::uint8_t> payload);

// Cuts a byte stream into frames as it arrives; it holds what has arrived and not been taken,
// so its owner takes every whole frame after each append.
class ServiceFrameReader {
 public:
  // Takes the next bytes of the stream. Returns false, now and ever after, once a frame
  // announces more than kMaximumServiceFrameLength bytes.
  bool append(std::span<const std::uint8_t> bytes);
  // The next whole frame's payload, if one has arrived.
  std::optional<Bytes> nextFrame();
  bool failed() const { return failed_; }
  // Bytes of a frame begun but not finished.
  bool hasPartialFrame() const { return buffer_.size() > consumed_; }

 private:
  Bytes buffer_;
  std::size_t consumed_ = 0;
  bool failed_ = false;
};

}  // namespace lumaro::platform
