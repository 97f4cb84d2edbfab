#pragma once

// The framing of the byte stream that carries Siri Remote audio and its control messages between
// two processes: a big-endian 32-bit length (the kind byte included), a kind byte and the payload;
// PCM travels as little-endian signed 16-bit samples. Pure functions; the receive buffer is the
// caller's and keeps an unfinished tail between calls. Any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "Foundation/Bytes.h"

namespace lumaro::remoteaudio {

struct AppleRemoteAudioIPC {
  enum class Kind : std::uint8_t { hello = 1, start = 2, stop = 3, status = 4, pcm = 5 };

  struct Frame {
    Kind kind = Kind::hello;
    Bytes payload;
    friend bool operator==(const Frame&, const Frame&) = default;
  };

  static Bytes encode(const Frame& frame);
  static Bytes pcmFrame(std::span<const std::int16_t> samples);
  // Cuts the complete frames from the front of `buffer` and removes their bytes. Frames of an
  // unknown kind are consumed and dropped; an incomplete frame waits; a zero length stops the
  // cutting and stays in the buffer.
  static std::vector<Frame> decodeFrames(Bytes& buffer);
  // The samples of a `pcm` frame with an even payload; empty for anything else.
  static std::vector<std::int16_t> samples(const Frame& frame);
};

}  // namespace lumaro::remoteaudio
