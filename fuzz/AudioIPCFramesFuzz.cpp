// Fuzzes the cutting of audio frames from a receive buffer that fills in chunks of the sizes the
// input picks: cut chunk by chunk, the stream gives the same frames and keeps the same tail as
// cut in one go, every frame is of a known kind, and what is left never holds a whole frame
// unless a zero length blocks it.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemoteAudioIPC.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzTarget.h"

namespace {

using lumaro::Bytes;
using lumaro::remoteaudio::AppleRemoteAudioIPC;

void ipcFuzzCheck(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

LUMARO_FUZZ_TARGET(audio_ipc_frames)(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::FuzzBytes bytes(data, size);
  Bytes stream;
  Bytes buffer;
  std::vector<AppleRemoteAudioIPC::Frame> chunkByChunk;
  while (!bytes.done()) {
    const std::uint8_t step = bytes.next();
    Bytes chunk;
    if (step & 0x80) {
      // A well-formed frame, so that long runs of real frames are reached.
      const auto payload = bytes.take(step & 0x3F);
      chunk = AppleRemoteAudioIPC::encode(
          {static_cast<AppleRemoteAudioIPC::Kind>(1 + (step >> 6 & 0x01) * 4),
           Bytes(payload.begin(), payload.end())});
    } else {
      const auto raw = bytes.take(step);
      chunk.assign(raw.begin(), raw.end());
    }
    stream.insert(stream.end(), chunk.begin(), chunk.end());
    buffer.insert(buffer.end(), chunk.begin(), chunk.end());
    for (auto& frame : AppleRemoteAudioIPC::decodeFrames(buffer)) {
      chunkByChunk.push_back(std::move(frame));
    }
  }
  Bytes whole = stream;
  const auto inOneGo = AppleRemoteAudioIPC::decodeFrames(whole);
  ipcFuzzCheck(inOneGo == chunkByChunk);
  ipcFuzzCheck(whole == buffer);
  for (const auto& frame : inOneGo) {
    const auto raw = static_cast<std::uint8_t>(frame.kind);
    ipcFuzzCheck(raw >= 1 && raw <= 5);
    const auto samples = AppleRemoteAudioIPC::samples(frame);
    ipcFuzzCheck(samples.size() * 2 == frame.payload.size() ||
                 (samples.empty() &&
                  (frame.kind != AppleRemoteAudioIPC::Kind::pcm || frame.payload.size() % 2 == 1)));
  }
  Bytes again = whole;
  ipcFuzzCheck(AppleRemoteAudioIPC::decodeFrames(again).empty());
  ipcFuzzCheck(again == whole);
  return 0;
}
