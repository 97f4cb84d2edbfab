#include "AppleRemoteAudioCore/AppleRemoteXPCVoiceParser.h"

#include <algorithm>
#include <array>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"

namespace lumaro::remoteaudio {

namespace {

// Where a voice wrapper may start in an ATT value: with no prefix, behind 0xFA, or behind
// 0xA1 0xFA; the value is the wrapper's 99 or 100 bytes and the prefix.
struct WrapperPlacement {
  std::size_t offset;
  std::span<const std::uint8_t> prefix;
};
constexpr std::array<std::uint8_t, 1> singlePrefix = {0xFA};
constexpr std::array<std::uint8_t, 2> doublePrefix = {0xA1, 0xFA};
constexpr std::array<WrapperPlacement, 3> wrapperPlacements = {
    WrapperPlacement{0, {}},
    WrapperPlacement{1, singlePrefix},
    WrapperPlacement{2, doublePrefix},
};
constexpr std::size_t shortestWrapper = 99;
constexpr std::size_t longestWrapper = 100;
constexpr std::size_t wrapperHeaderBytes = 5;
constexpr std::uint8_t xpcVoiceTOCMask = 0xFC;
constexpr std::uint8_t xpcVoiceTOC = 0xB8;

bool isStructurallyValidACL(std::span<const std::uint8_t> packet) {
  const auto header = readACLHeader(packet);
  return header && header->dataLength == packet.size() - kACLHeaderBytes;
}

// A whole notification or indication in one first fragment on the ATT channel.
bool isCompleteDirectionlessATT(std::span<const std::uint8_t> packet) {
  if (packet.size() < 11 || !isStructurallyValidACL(packet))
    return false;
  const auto header = readACLHeader(packet);
  const std::uint16_t l2capLength = littleEndian16(packet, 4);
  return header->boundary != kACLContinuation && littleEndian16(packet, 6) == kATTChannel &&
         header->dataLength == l2capLength + kL2CAPHeaderBytes && l2capLength >= 3 &&
         (packet[8] == kATTNotification || packet[8] == kATTIndication);
}

}  // namespace

std::vector<Bytes> AppleRemoteXPCVoiceParser::ingestXPCPacket(std::span<const std::uint8_t> blob) {
  ++statistics_.xpcBlobsSeen;
  if (AppleRemotePacketLoggerRecord::isValid(blob))
    return ingestPacketLoggerBytes(blob);
  if (const auto packet = normalizeInboundACL(blob)) {
    ++statistics_.normalizedRawACLPackets;
    return ingestPacketLoggerBytes(packetLoggerRecord(kRecordTypeACLReceived, *packet));
  }
  ++statistics_.ignoredXPCBlobs;
  return {};
}

std::optional<std::span<const std::uint8_t>> AppleRemoteXPCVoiceParser::normalizeInboundACL(
    std::span<const std::uint8_t> blob) {
  if (!blob.empty() && blob[0] == kRecordTypeACLReceived && isStructurallyValidACL(blob.subspan(1)))
    return blob.subspan(1);
  // An 8-byte timestamp and the type byte in front.
  if (blob.size() >= 9 && blob[8] == kRecordTypeACLReceived &&
      isStructurallyValidACL(blob.subspan(9)))
    return blob.subspan(9);
  if (!blob.empty() && blob[0] == kRecordTypeACLSent && isCompleteDirectionlessATT(blob.subspan(1)))
    return blob.subspan(1);
  if (isCompleteDirectionlessATT(blob))
    return blob;
  return std::nullopt;
}

std::vector<Bytes> AppleRemoteXPCVoiceParser::ingestPacketLoggerBytes(
    std::span<const std::uint8_t> bytes) {
  recordBuffer_.insert(recordBuffer_.end(), bytes.begin(), bytes.end());
  std::vector<Bytes> packets;
  std::size_t position = 0;
  while (const auto length = recordLength(std::span(recordBuffer_).subspan(position))) {
    if (*length < kMinimumRecordLength || *length > kMaximumStreamRecordLength) {
      recordBuffer_.clear();
      inflight_.clear();
      return packets;
    }
    const std::size_t end = position + kRecordLengthFieldBytes + *length;
    if (end > recordBuffer_.size())
      break;
    ++statistics_.packetLoggerRecordsSeen;
    const std::span<const std::uint8_t> record =
        std::span(recordBuffer_).subspan(position, end - position);
    position = end;
    if (record[kRecordTypeOffset] != kRecordTypeACLReceived)
      continue;
    ++statistics_.inboundACLPacketsSeen;
    if (auto value = consumeACL(record.subspan(kRecordPayloadOffset))) {
      for (Bytes& packet : classify(std::move(*value)))
        packets.push_back(std::move(packet));
    }
  }
  recordBuffer_.erase(recordBuffer_.begin(),
                      recordBuffer_.begin() + static_cast<std::ptrdiff_t>(position));
  return packets;
}

std::optional<AppleRemoteXPCVoiceParser::ATTValue> AppleRemoteXPCVoiceParser::consumeACL(
    std::span<const std::uint8_t> packet) {
  const auto header = readACLHeader(packet);
  if (!header)
    return std::nullopt;
  const std::uint16_t handle = header->handle;
  if (header->dataLength != packet.size() - kACLHeaderBytes) {
    inflight_.erase(handle);
    return std::nullopt;
  }
  const auto fragment = packet.subspan(kACLHeaderBytes);
  if (header->boundary == kACLContinuation) {
    auto node = inflight_.extract(handle);
    if (node.empty())
      return std::nullopt;
    InflightPDU& pdu = node.mapped();
    if (pdu.bytes.size() + fragment.size() > pdu.expectedLength)
      return std::nullopt;
    pdu.bytes.insert(pdu.bytes.end(), fragment.begin(), fragment.end());
    if (pdu.bytes.size() == pdu.expectedLength)
      return completeATT(handle, pdu.bytes);
    inflight_.insert(std::move(node));
    return std::nullopt;
  }
  if (fragment.size() < kL2CAPHeaderBytes)
    return std::nullopt;
  const std::size_t l2capLength = littleEndian16(fragment, 0);
  if (littleEndian16(fragment, 2) != kATTChannel || l2capLength > kMaximumL2CAPLength) {
    inflight_.erase(handle);
    return std::nullopt;
  }
  const auto att = fragment.subspan(kL2CAPHeaderBytes);
  if (att.size() > l2capLength)
    return std::nullopt;
  if (att.size() == l2capLength)
    return completeATT(handle, att);
  inflight_.insert_or_assign(
      handle, InflightPDU{.expectedLength = l2capLength, .bytes = Bytes(att.begin(), att.end())});
  return std::nullopt;
}

std::optional<AppleRemoteXPCVoiceParser::ATTValue> AppleRemoteXPCVoiceParser::completeATT(
    std::uint16_t handle, std::span<const std::uint8_t> pdu) {
  if (pdu.size() < 3 || (pdu[0] != kATTNotification && pdu[0] != kATTIndication))
    return std::nullopt;
  ++statistics_.completedATTValues;
  const auto value = pdu.subspan(3);
  return ATTValue{.connectionHandle = handle,
                  .attributeHandle = littleEndian16(pdu, 1),
                  .value = Bytes(value.begin(), value.end())};
}

std::optional<AppleRemoteXPCVoiceParser::VoicePacket> AppleRemoteXPCVoiceParser::decodeVoicePacket(
    std::span<const std::uint8_t> value) {
  for (const WrapperPlacement& placement : wrapperPlacements) {
    const std::size_t o = placement.offset;
    if (value.size() < shortestWrapper + o || value.size() > longestWrapper + o ||
        !std::ranges::equal(value.first(o), placement.prefix))
      continue;
    const std::size_t opusBytes = value[o + 4];
    if (opusBytes == 0 || o + wrapperHeaderBytes + opusBytes > value.size() ||
        (value[o + wrapperHeaderBytes] & xpcVoiceTOCMask) != xpcVoiceTOC)
      continue;
    const auto padding = value.subspan(o + wrapperHeaderBytes + opusBytes);
    if (!std::ranges::all_of(padding, [](std::uint8_t byte) { return byte == 0x00; }))
      continue;
    const auto opus = value.subspan(o + wrapperHeaderBytes, opusBytes);
    return VoicePacket{.sequence = littleEndian16(value, o + 2),
                       .opus = Bytes(opus.begin(), opus.end())};
  }
  return std::nullopt;
}

std::vector<Bytes> AppleRemoteXPCVoiceParser::classify(ATTValue value) {
  const Source source{value.connectionHandle, value.attributeHandle};
  auto packet = decodeVoicePacket(value.value);
  if (!packet) {
    if (lockedSource_ == source) {
      lockedSource_.reset();
      lockedLastSequence_.reset();
    }
    return {};
  }
  ++statistics_.validVoiceWrappers;
  if (!lockedSource_) {
    const auto candidate = candidates_.find(source);
    if (candidate != candidates_.end() &&
        packet->sequence == static_cast<std::uint16_t>(candidate->second.lastSequence + 1)) {
      ++generation_;
      candidate->second.packets.push_back(std::move(packet->opus));
      candidate->second.lastSequence = packet->sequence;
      candidate->second.generation = generation_;
    } else {
      beginCandidate(source, std::move(*packet));
    }
    Candidate& current = candidates_.at(source);
    if (current.packets.size() < kPacketsToLock)
      return {};
    lockedSource_ = source;
    lockedLastSequence_ = current.lastSequence;
    std::vector<Bytes> released = std::move(current.packets);
    candidates_.clear();
    ++statistics_.streamsLocked;
    statistics_.opusPacketsEmitted += static_cast<std::int64_t>(released.size());
    return released;
  }
  if (*lockedSource_ != source)
    return {};
  const auto ahead = static_cast<std::int16_t>(packet->sequence - *lockedLastSequence_);
  if (ahead > 0) {
    lockedLastSequence_ = packet->sequence;
    ++statistics_.opusPacketsEmitted;
    std::vector<Bytes> released;
    released.push_back(std::move(packet->opus));
    return released;
  }
  lockedSource_.reset();
  lockedLastSequence_.reset();
  beginCandidate(source, std::move(*packet));
  return {};
}

void AppleRemoteXPCVoiceParser::beginCandidate(Source source, VoicePacket packet) {
  ++generation_;
  if (!candidates_.contains(source) && candidates_.size() >= kMaximumCandidates) {
    const auto oldest = std::ranges::min_element(
        candidates_, {}, [](const auto& entry) { return entry.second.generation; });
    candidates_.erase(oldest);
  }
  std::vector<Bytes> packets;
  packets.push_back(std::move(packet.opus));
  candidates_.insert_or_assign(source, Candidate{.lastSequence = packet.sequence,
                                                 .packets = std::move(packets),
                                                 .generation = generation_});
}

}  // namespace lumaro::remoteaudio
