#pragma once

// The PacketLogger record, the one record format of the Bluetooth HCI trace, and the HCI ACL
// header inside it: the readers every trace parser shares, and the two checks on whole records.
// A record is a big-endian 32-bit length (the bytes after it), an 8-byte timestamp that nothing
// here interprets, a type byte and the payload; the fields of the payload keep the little-endian
// order of Bluetooth. Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "Foundation/Bytes.h"

namespace lumaro::remoteaudio {

inline constexpr std::size_t kRecordLengthFieldBytes = 4;
inline constexpr std::size_t kRecordTypeOffset = 12;
inline constexpr std::size_t kRecordPayloadOffset = 13;
// Timestamp and type: the smallest length field a record can carry.
inline constexpr std::uint32_t kMinimumRecordLength = 9;
// The largest length field a stream reader waits for (1 MiB); a larger one is taken for a stream
// out of step.
inline constexpr std::uint32_t kMaximumStreamRecordLength = 1'048'576;

inline constexpr std::uint8_t kRecordTypeHCIEvent = 0x01;
inline constexpr std::uint8_t kRecordTypeACLSent = 0x02;
inline constexpr std::uint8_t kRecordTypeACLReceived = 0x03;
inline constexpr std::uint8_t kRecordTypeNote = 0xFC;

inline constexpr std::size_t kACLHeaderBytes = 4;
inline constexpr std::size_t kL2CAPHeaderBytes = 4;
// Packet boundary flags: 0 and 2 begin an L2CAP packet, 1 continues one.
inline constexpr std::uint8_t kACLContinuation = 1;
inline constexpr std::uint16_t kATTChannel = 0x0004;
inline constexpr std::uint8_t kATTNotification = 0x1B;
inline constexpr std::uint8_t kATTIndication = 0x1D;

// The length field of the record at the front of `bytes`; none before 4 bytes are there.
std::optional<std::uint32_t> recordLength(std::span<const std::uint8_t> bytes);

// A little-endian 16-bit field at `offset`; the caller has checked that both bytes are there.
inline std::uint16_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

struct ACLHeader {
  // The 12-bit connection handle.
  std::uint16_t handle = 0;
  // The packet boundary flag, 0 to 3.
  std::uint8_t boundary = 0;
  // The data bytes the packet announces after its header.
  std::uint16_t dataLength = 0;

  friend bool operator==(const ACLHeader&, const ACLHeader&) = default;
};

// The header of an HCI ACL data packet; none before 4 bytes are there.
std::optional<ACLHeader> readACLHeader(std::span<const std::uint8_t> packet);

// A record of `type` around `payload`, with a zero timestamp: how the system writes the records
// it makes itself.
Bytes packetLoggerRecord(std::uint8_t type, std::span<const std::uint8_t> payload);

struct AppleRemotePacketLoggerRecord {
  // Exactly one record: at least 13 bytes, a length field of at least 9 that accounts for every
  // byte after it.
  static bool isValid(std::span<const std::uint8_t> bytes);
  // The trace service's "Bluetooth Profile Required" note, as a note record or a bare payload,
  // with or without one terminating NUL.
  static bool isProfileRequired(std::span<const std::uint8_t> bytes);
};

}  // namespace lumaro::remoteaudio
