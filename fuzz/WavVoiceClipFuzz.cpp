// Fuzzes the reading of the WAV files a simulated remote streams: any bytes are read or refused
// with a reason, accepted audio is written back unchanged, and encodes to whole frames that hold
// every sample.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "Platform/bluetooth/sim/WavAudio.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(wav_voice_clip)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::platform;
  auto audio = parseWav(std::span<const std::uint8_t>(data, size));
  if (!audio) {
    if (describe(audio.error()).empty()) {
      std::abort();
    }
    return 0;
  }
  if (parseWav(encodeWav(*audio)) != audio) {
    std::abort();
  }
  const std::size_t samples = audio->samples.size();
  const auto clip = makeVoiceClip(*std::move(audio));
  if (clip && (clip->adpcm.size() % 120 != 0 || clip->adpcm.size() * 2 < samples ||
               clip->adpcm.size() * 2 >= samples + 240)) {
    std::abort();
  }
  return 0;
}
