#pragma once

// Turns the blobs the PacketLogger service delivers (whole records, or bare ACL packets in a few
// framings) into the Opus packets of one Siri Remote voice stream. L2CAP packets are joined per
// connection handle; a voice source, a connection and attribute pair, is followed only once it
// has sent three packets with consecutive sequence numbers, and then forward only, gaps allowed.
// A plain value owned by the voice audio client, which serialises every call.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "Foundation/Bytes.h"

namespace lumaro::remoteaudio {

struct AppleRemoteXPCVoiceParserStatistics {
  std::int64_t xpcBlobsSeen = 0;
  std::int64_t normalizedRawACLPackets = 0;
  std::int64_t ignoredXPCBlobs = 0;
  std::int64_t packetLoggerRecordsSeen = 0;
  std::int64_t inboundACLPacketsSeen = 0;
  std::int64_t completedATTValues = 0;
  std::int64_t validVoiceWrappers = 0;
  std::int64_t streamsLocked = 0;
  std::int64_t opusPacketsEmitted = 0;

  friend bool operator==(const AppleRemoteXPCVoiceParserStatistics&,
                         const AppleRemoteXPCVoiceParserStatistics&) = default;
};

class AppleRemoteXPCVoiceParser {
 public:
  // Longest L2CAP packet joined on one connection.
  static constexpr std::size_t kMaximumL2CAPLength = 512;
  static constexpr std::size_t kMaximumCandidates = 8;
  // Consecutive packets a source sends before it is followed.
  static constexpr std::size_t kPacketsToLock = 3;

  struct Source {
    std::uint16_t connectionHandle = 0;
    std::uint16_t attributeHandle = 0;

    friend auto operator<=>(const Source&, const Source&) = default;
  };

  // The Opus packets this blob releases, oldest first.
  std::vector<Bytes> ingestXPCPacket(std::span<const std::uint8_t> blob);
  // Back to a fresh parser, counters included.
  void reset() { *this = AppleRemoteXPCVoiceParser(); }

  const AppleRemoteXPCVoiceParserStatistics& statistics() const { return statistics_; }
  std::optional<Source> lockedSource() const { return lockedSource_; }

 private:
  struct InflightPDU {
    std::size_t expectedLength = 0;
    // The ATT bytes so far, L2CAP header excluded.
    Bytes bytes;
  };
  struct Candidate {
    std::uint16_t lastSequence = 0;
    std::vector<Bytes> packets;
    std::uint64_t generation = 0;
  };
  struct ATTValue {
    std::uint16_t connectionHandle = 0;
    std::uint16_t attributeHandle = 0;
    Bytes value;
  };
  struct VoicePacket {
    std::uint16_t sequence = 0;
    Bytes opus;
  };

  std::vector<Bytes> ingestPacketLoggerBytes(std::span<const std::uint8_t> bytes);
  std::optional<ATTValue> consumeACL(std::span<const std::uint8_t> packet);
  std::optional<ATTValue> completeATT(std::uint16_t handle, std::span<const std::uint8_t> pdu);
  std::vector<Bytes> classify(ATTValue value);
  void beginCandidate(Source source, VoicePacket packet);

  static std::optional<VoicePacket> decodeVoicePacket(std::span<const std::uint8_t> value);
  // The ACL packet a blob that is not a whole record carries, by the first framing that fits.
  static std::optional<std::span<const std::uint8_t>> normalizeInboundACL(
      std::span<const std::uint8_t> blob);

  Bytes recordBuffer_;
  std::map<std::uint16_t, InflightPDU> inflight_;
  std::map<Source, Candidate> candidates_;
  std::optional<Source> lockedSource_;
  std::optional<std::uint16_t> lockedLastSequence_;
  std::uint64_t generation_ = 0;
  AppleRemoteXPCVoiceParserStatistics statistics_;
};

}  // namespace lumaro::remoteaudio
