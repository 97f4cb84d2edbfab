#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"

#include <algorithm>
#include <string_view>

namespace lumaro::remoteaudio {

namespace {

constexpr std::string_view profileRequiredText = "Bluetooth Profile Required";

}  // namespace

std::optional<std::uint32_t> recordLength(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRecordLengthFieldBytes)
    return std::nullopt;
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::optional<ACLHeader> readACLHeader(std::span<const std::uint8_t> packet) {
  if (packet.size() < kACLHeaderBytes)
    return std::nullopt;
  return ACLHeader{
      .handle = static_cast<std::uint16_t>(packet[0] | ((packet[1] & 0x0F) << 8)),
      .boundary = static_cast<std::uint8_t>((packet[1] >> 4) & 0x03),
      .dataLength = littleEndian16(packet, 2),
  };
}

Bytes packetLoggerRecord(std::uint8_t type, std::span<const std::uint8_t> payload) {
  const auto length = static_cast<std::uint32_t>(payload.size() + kMinimumRecordLength);
  Bytes record;
  record.reserve(kRecordPayloadOffset + payload.size());
  for (int shift = 24; shift >= 0; shift -= 8)
    record.push_back(static_cast<std::uint8_t>(length >> shift));
  record.insert(record.end(), 8, 0x00);
  record.push_back(type);
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

bool AppleRemotePacketLoggerRecord::isValid(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRecordPayloadOffset)
    return false;
  const std::uint32_t length = *recordLength(bytes);
  return length >= kMinimumRecordLength &&
         std::uint64_t{length} + kRecordLengthFieldBytes == bytes.size();
}

bool AppleRemotePacketLoggerRecord::isProfileRequired(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> payload = bytes;
  if (isValid(bytes) && bytes[kRecordTypeOffset] == kRecordTypeNote)
    payload = bytes.subspan(kRecordPayloadOffset);
  if (payload.size() == profileRequiredText.size() + 1 && payload.back() == 0x00)
    payload = payload.first(profileRequiredText.size());
  return std::ranges::equal(payload, profileRequiredText, [](std::uint8_t byte, char c) {
    return byte == static_cast<std::uint8_t>(c);
  });
}

}  // namespace lumaro::remoteaudio
