// Fuzzes the voice frame extractor with one record stream fed twice: whole, and in pieces whose
// sizes the first input byte seeds. Up to the first length field outside 9 to 1 MiB the frames
// and the records cut do not depend on the pieces; after it the stream starts again from the
// next bytes fed, so the piecewise run may find more, but never fewer or other frames first.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"
#include "AppleRemoteAudioCore/AppleRemotePklgVoiceExtractor.h"
#include "fuzz/FuzzTarget.h"

namespace {

using lumaro::remoteaudio::AppleRemotePklgVoiceExtractor;
using lumaro::remoteaudio::AppleRemoteVoiceFrame;

void pklgFuzzCheck(bool condition) {
  if (!condition)
    std::abort();
}

// Whether the stream holds a length field that no record can have, where a scan reaches it.
bool pklgFuzzHasBadLength(std::span<const std::uint8_t> stream) {
  std::size_t position = 0;
  while (const auto length = lumaro::remoteaudio::recordLength(stream.subspan(position))) {
    if (*length < lumaro::remoteaudio::kMinimumRecordLength ||
        *length > lumaro::remoteaudio::kMaximumStreamRecordLength)
      return true;
    position += 4 + std::size_t{*length};
    if (position >= stream.size())
      return false;
  }
  return false;
}

}  // namespace

LUMARO_FUZZ_TARGET(pklg_voice_extractor)(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  AppleRemotePklgVoiceExtractor whole;
  const std::vector<AppleRemoteVoiceFrame> wholeFrames = whole.ingest(stream);

  AppleRemotePklgVoiceExtractor pieces;
  std::vector<AppleRemoteVoiceFrame> pieceFrames;
  std::uint32_t state = data[0] * 2654435761u + 1;
  for (std::size_t position = 0; position < stream.size();) {
    state = state * 1664525u + 1013904223u;
    const std::size_t piece = std::min<std::size_t>(1 + (state >> 26), stream.size() - position);
    for (auto& frame : pieces.ingest(stream.subspan(position, piece)))
      pieceFrames.push_back(std::move(frame));
    position += piece;
  }

  for (const AppleRemoteVoiceFrame& frame : pieceFrames) {
    pklgFuzzCheck(frame.opusPayload.size() >= 2 && frame.opusPayload[0] == 0xB8);
    pklgFuzzCheck(frame.connectionHandle.size() == 6);
  }
  if (!pklgFuzzHasBadLength(stream)) {
    pklgFuzzCheck(pieceFrames == wholeFrames);
    pklgFuzzCheck(pieces.recordsScanned() == whole.recordsScanned());
  } else {
    pklgFuzzCheck(pieceFrames.size() >= wholeFrames.size());
    pklgFuzzCheck(std::equal(wholeFrames.begin(), wholeFrames.end(), pieceFrames.begin()));
    pklgFuzzCheck(pieces.recordsScanned() >= whole.recordsScanned());
  }
  return 0;
}
