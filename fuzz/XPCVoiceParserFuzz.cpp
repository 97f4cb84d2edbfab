// Fuzzes the trace service's voice parser with sequences of blobs: raw bytes, ACL packets in
// each framing, whole voice notifications of a few sources with sequence numbers the input
// picks, and resets. Every packet released is an Opus packet of a voice wrapper, and the
// counters agree with what was fed and released.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemoteXPCVoiceParser.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzTarget.h"

namespace {

using lumaro::Bytes;
using lumaro::remoteaudio::AppleRemoteXPCVoiceParser;

void xpcFuzzCheck(bool condition) {
  if (!condition)
    std::abort();
}

// A whole notification of a voice wrapper on one of two connections and two attributes, as a
// type byte and an ACL packet.
Bytes xpcFuzzVoiceBlob(std::uint8_t step, std::uint16_t sequence, std::uint8_t opusBytes) {
  Bytes value = {0x00, 0x00, static_cast<std::uint8_t>(sequence),
                 static_cast<std::uint8_t>(sequence >> 8), opusBytes};
  value.push_back(static_cast<std::uint8_t>(0xB8 | (step & 0x03)));
  value.resize(99, 0x00);
  Bytes blob = {0x03,
                static_cast<std::uint8_t>(0x40 + ((step >> 3) & 0x01)),
                0x20,
                static_cast<std::uint8_t>(value.size() + 7),
                0x00,
                static_cast<std::uint8_t>(value.size() + 3),
                0x00,
                0x04,
                0x00,
                0x1B,
                static_cast<std::uint8_t>(0x23 + ((step >> 4) & 0x01)),
                0x00};
  blob.insert(blob.end(), value.begin(), value.end());
  return blob;
}

}  // namespace

LUMARO_FUZZ_TARGET(xpc_voice_parser)(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::FuzzBytes bytes(data, size);
  AppleRemoteXPCVoiceParser parser;
  std::int64_t blobs = 0;
  std::int64_t released = 0;
  while (!bytes.done()) {
    const std::uint8_t step = bytes.next();
    Bytes blob;
    if ((step & 0xC0) == 0xC0) {
      parser.reset();
      blobs = released = 0;
      xpcFuzzCheck(parser.statistics() ==
                   lumaro::remoteaudio::AppleRemoteXPCVoiceParserStatistics{});
      continue;
    }
    if (step & 0x80) {
      const std::uint16_t sequence = static_cast<std::uint16_t>(bytes.next() | (bytes.next() << 8));
      blob = xpcFuzzVoiceBlob(step, sequence, static_cast<std::uint8_t>(1 + bytes.next() % 96));
    } else {
      const std::size_t length = bytes.next() | (static_cast<std::size_t>(step & 0x07) << 8);
      const auto raw = bytes.take(length);
      blob.assign(raw.begin(), raw.end());
    }
    ++blobs;
    for (const Bytes& packet : parser.ingestXPCPacket(blob)) {
      xpcFuzzCheck(!packet.empty() && packet.size() <= 95 && (packet[0] & 0xFC) == 0xB8);
      ++released;
    }
    const auto& counted = parser.statistics();
    xpcFuzzCheck(counted.xpcBlobsSeen == blobs);
    xpcFuzzCheck(counted.opusPacketsEmitted == released);
    xpcFuzzCheck(counted.normalizedRawACLPackets + counted.ignoredXPCBlobs <= blobs);
    xpcFuzzCheck(counted.inboundACLPacketsSeen <= counted.packetLoggerRecordsSeen);
    xpcFuzzCheck(counted.validVoiceWrappers <= counted.completedATTValues);
    xpcFuzzCheck(counted.opusPacketsEmitted <= counted.validVoiceWrappers);
  }
  return 0;
}
