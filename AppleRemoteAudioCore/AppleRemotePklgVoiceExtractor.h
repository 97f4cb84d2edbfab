#pragma once

// Follows a stream of PacketLogger records, handed over in pieces of any size, and pulls the Siri
// Remote voice frames out of the inbound ACL data, joining records and L2CAP packets that span
// calls. A length field outside 9 to 1 MiB means the stream is out of step: the buffered bytes
// and every packet in assembly are dropped, and reading starts again with the next bytes. Owned
// by one reader; one thread at a time.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemoteVoiceFrame.h"
#include "Foundation/Bytes.h"

namespace lumaro::remoteaudio {

class AppleRemotePklgVoiceExtractor final {
 public:
  AppleRemotePklgVoiceExtractor() = default;
  AppleRemotePklgVoiceExtractor(const AppleRemotePklgVoiceExtractor&) = delete;
  AppleRemotePklgVoiceExtractor& operator=(const AppleRemotePklgVoiceExtractor&) = delete;

  // The voice frames completed by the next bytes of the stream, in stream order.
  std::vector<AppleRemoteVoiceFrame> ingest(std::span<const std::uint8_t> bytes);

  // Whole records cut from the stream so far, of any type.
  std::uint64_t recordsScanned() const { return recordsScanned_; }

 private:
  struct Assembly {
    // The L2CAP PDU length of the packet, header not counted.
    std::size_t expectedLength = 0;
    // The packet so far, its L2CAP header included.
    Bytes bytes;
  };

  std::optional<AppleRemoteVoiceFrame> receiveACL(std::span<const std::uint8_t> packet);

  Bytes residual_;
  std::map<std::uint16_t, Assembly> assembling_;
  std::uint64_t recordsScanned_ = 0;
};

}  // namespace lumaro::remoteaudio
