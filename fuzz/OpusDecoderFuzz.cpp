// Fuzzes the Opus decoder binding over arbitrary packets, cut from the input by length bytes,
// with concealment of lost packets between them: a decode gives between 1 and 1920 samples or
// nothing, and a concealment no more than it was asked for. Runs only where libopus is found.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemoteOpusDecoder.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzTarget.h"

namespace {

using lumaro::remoteaudio::AppleRemoteOpusDecoder;

void opusFuzzCheck(bool condition) {
  if (!condition)
    std::abort();
}

std::unique_ptr<AppleRemoteOpusDecoder> makeOpusFuzzDecoder() {
  return AppleRemoteOpusDecoder::create(
      16000, lumaro::remoteaudio::opusLibraryCandidates(std::nullopt, std::nullopt, std::nullopt));
}

}  // namespace

LUMARO_FUZZ_TARGET(opus_decoder)(const std::uint8_t* data, std::size_t size) {
  // Kept for the life of the process so that each input's own decoder finds libopus open.
  static const auto keeper = makeOpusFuzzDecoder();
  if (!keeper) {
    return 0;
  }
  const auto decoder = makeOpusFuzzDecoder();
  opusFuzzCheck(decoder != nullptr);
  lumaro::fuzz::FuzzBytes bytes(data, size);
  while (!bytes.done()) {
    const std::uint8_t step = bytes.next();
    if (step >= 0xF0) {
      const std::int32_t frameSamples = (step & 0x0F) * 80;
      opusFuzzCheck(decoder->conceal(frameSamples).size() <=
                    static_cast<std::size_t>(frameSamples));
      continue;
    }
    const auto packet = bytes.take(step);
    const auto samples = decoder->decode(packet);
    opusFuzzCheck(!samples || (!samples->empty() && samples->size() <= 1920));
    opusFuzzCheck(!packet.empty() || !samples);
  }
  return 0;
}
