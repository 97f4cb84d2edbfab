#include "AppleRemoteAudioCore/AppleRemotePklgVoiceExtractor.h"

#include <algorithm>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"

namespace lumaro::remoteaudio {

std::vector<AppleRemoteVoiceFrame> AppleRemotePklgVoiceExtractor::ingest(
    std::span<const std::uint8_t> bytes) {
  residual_.insert(residual_.end(), bytes.begin(), bytes.end());
  std::vector<AppleRemoteVoiceFrame> frames;
  const std::span<const std::uint8_t> buffered(residual_);
  std::size_t position = 0;
  while (const auto length = recordLength(buffered.subspan(position))) {
    if (*length < kMinimumRecordLength || *length > kMaximumStreamRecordLength) {
      residual_.clear();
      assembling_.clear();
      return frames;
    }
    const std::size_t end = position + kRecordLengthFieldBytes + *length;
    if (end > buffered.size())
      break;
    if (buffered[position + kRecordTypeOffset] == kRecordTypeACLReceived) {
      const auto payload =
          buffered.subspan(position + kRecordPayloadOffset, end - position - kRecordPayloadOffset);
      if (auto frame = receiveACL(payload))
        frames.push_back(std::move(*frame));
    }
    ++recordsScanned_;
    position = end;
  }
  residual_.erase(residual_.begin(), residual_.begin() + static_cast<std::ptrdiff_t>(position));
  return frames;
}

std::optional<AppleRemoteVoiceFrame> AppleRemotePklgVoiceExtractor::receiveACL(
    std::span<const std::uint8_t> packet) {
  const auto header = readACLHeader(packet);
  if (!header)
    return std::nullopt;
  // A data length that claims more than is there is cut to what is there.
  const auto fragment = packet.subspan(
      kACLHeaderBytes,
      std::min(packet.size(), std::size_t{header->dataLength} + kACLHeaderBytes) - kACLHeaderBytes);
  if (fragment.empty() || header->boundary == 3)
    return std::nullopt;
  const auto found = assembling_.find(header->handle);
  if (header->boundary == kACLContinuation) {
    if (found == assembling_.end())
      return std::nullopt;
    found->second.bytes.insert(found->second.bytes.end(), fragment.begin(), fragment.end());
  } else if (fragment.size() < 2) {
    if (found != assembling_.end())
      assembling_.erase(found);
    return std::nullopt;
  } else {
    assembling_.insert_or_assign(header->handle,
                                 Assembly{.expectedLength = littleEndian16(fragment, 0),
                                          .bytes = Bytes(fragment.begin(), fragment.end())});
  }
  const auto assembly = assembling_.find(header->handle);
  if (assembly->second.bytes.size() < assembly->second.expectedLength + kL2CAPHeaderBytes)
    return std::nullopt;
  const Bytes complete = std::move(assembly->second.bytes);
  assembling_.erase(assembly);
  return AppleRemoteVoiceFrameParser::parse(complete, connectionHandleText(header->handle));
}

}  // namespace lumaro::remoteaudio
