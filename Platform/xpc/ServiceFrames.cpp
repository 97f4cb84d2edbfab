#include "Platform/xpc/ServiceFrames.h"

#include <algorithm>

namespace lumaro::platform {
namespace {

constexpr std::size_t kFrameHeaderLength = 4;

std::size_t announcedLength(const std::uint8_t* header) {
  return (std::size_t{header[0]} << 24) | (std::size_t{header[1]} << 16) |
         (std::size_t{header[2]} << 8) | std::size_t{header[3]};
}

}  // namespace

Bytes serviceFrame(std::span<const std::uint8_t> payload) {
  const auto length = static_cast<std::uint32_t>(payload.size());
  Bytes frame{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
              static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

Bytes serviceRequestFrame(std::string_view selector) {
  return serviceFrame(
      std::span(reinterpret_cast<const std::uint8_t*>(selector.data()), selector.size()));
}

Bytes serviceReplyFrame(bool ok, std::string_view detail) {
  Bytes payload{static_cast<std::uint8_t>(ok ? 1 : 0)};
  payload.insert(payload.end(), detail.begin(), detail.end());
  return serviceFrame(payload);
}

std::optional<ServiceReplyMessage> parseServiceReply(std::span<const std::uint8_t> payload) {
  if (payload.empty() || payload[0] > 1) {
    return std::nullopt;
  }
  return ServiceReplyMessage{payload[0] == 1, std::string(payload.begin() + 1, payload.end())};
}

bool ServiceFrameReader::append(std::span<const std::uint8_t> bytes) {
  if (failed_) {
    return false;
  }
  if (consumed_ > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_));
    consumed_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  // Every complete header in the buffer must announce an acceptable length, so a peer cannot
  // make the reader hold more than one frame's worth of an oversized message.
  std::size_t at = 0;
  while (buffer_.size() - at >= kFrameHeaderLength) {
    const auto length = announcedLength(buffer_.data() + at);
    if (length > kMaximumServiceFrameLength) {
      failed_ = true;
      buffer_.clear();
      return false;
    }
    at += kFrameHeaderLength + length;
    if (at > buffer_.size()) {
      break;
    }
  }
  return true;
}

std::optional<Bytes> ServiceFrameReader::nextFrame() {
  if (failed_) {
    return std::nullopt;
  }
  const std::size_t available = buffer_.size() - consumed_;
  if (available < kFrameHeaderLength) {
    return std::nullopt;
  }
  const auto length = announcedLength(buffer_.data() + consumed_);
  if (available - kFrameHeaderLength < length) {
    return std::nullopt;
  }
  const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_ + kFrameHeaderLength);
  Bytes payload(begin, begin + static_cast<std::ptrdiff_t>(length));
  consumed_ += kFrameHeaderLength + length;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return payload;
}

}  // namespace lumaro::platform
