#include "AppleRemoteAudioCore/AppleRemoteAudioIPC.h"

#include <cstddef>
#include <iterator>

namespace lumaro::remoteaudio {

namespace {

constexpr std::size_t kLengthBytes = 4;

bool isKnownKind(std::uint8_t raw) {
  return raw >= static_cast<std::uint8_t>(AppleRemoteAudioIPC::Kind::hello) &&
         raw <= static_cast<std::uint8_t>(AppleRemoteAudioIPC::Kind::pcm);
}

}  // namespace

Bytes AppleRemoteAudioIPC::encode(const Frame& frame) {
  const auto length = static_cast<std::uint32_t>(frame.payload.size() + 1);
  Bytes bytes;
  bytes.reserve(kLengthBytes + length);
  bytes.push_back(static_cast<std::uint8_t>(length >> 24));
  bytes.push_back(static_cast<std::uint8_t>(length >> 16));
  bytes.push_back(static_cast<std::uint8_t>(length >> 8));
  bytes.push_back(static_cast<std::uint8_t>(length));
  bytes.push_back(static_cast<std::uint8_t>(frame.kind));
  bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.end());
  return bytes;
}

Bytes AppleRemoteAudioIPC::pcmFrame(std::span<const std::int16_t> samples) {
  Frame frame{Kind::pcm, {}};
  frame.payload.reserve(samples.size() * 2);
  for (const std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    frame.payload.push_back(static_cast<std::uint8_t>(bits));
    frame.payload.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  return encode(frame);
}

std::vector<AppleRemoteAudioIPC::Frame> AppleRemoteAudioIPC::decodeFrames(Bytes& buffer) {
  std::vector<Frame> frames;
  std::size_t offset = 0;
  while (buffer.size() - offset >= kLengthBytes) {
    const std::uint8_t* const at = buffer.data() + offset;
    const std::uint64_t length = (std::uint64_t{at[0]} << 24) | (std::uint64_t{at[1]} << 16) |
                                 (std::uint64_t{at[2]} << 8) | std::uint64_t{at[3]};
    if (length == 0 || buffer.size() - offset < kLengthBytes + length) {
      break;
    }
    const std::uint8_t kind = at[kLengthBytes];
    if (isKnownKind(kind)) {
      const auto* const payload = at + kLengthBytes + 1;
      frames.push_back(Frame{static_cast<Kind>(kind),
                             Bytes(payload, payload + static_cast<std::ptrdiff_t>(length - 1))});
    }
    offset += kLengthBytes + static_cast<std::size_t>(length);
  }
  // One erase for the whole call keeps a burst of small frames linear in the buffer's size.
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
  return frames;
}

std::vector<std::int16_t> AppleRemoteAudioIPC::samples(const Frame& frame) {
  if (frame.kind != Kind::pcm || frame.payload.size() % 2 != 0) {
    return {};
  }
  std::vector<std::int16_t> samples;
  samples.reserve(frame.payload.size() / 2);
  for (std::size_t i = 0; i < frame.payload.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(frame.payload[i] | (frame.payload[i + 1] << 8)));
  }
  return samples;
}

}  // namespace lumaro::remoteaudio
