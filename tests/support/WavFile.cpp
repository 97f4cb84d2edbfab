#include "tests/support/WavFile.h"

#include <fstream>
#include <vector>

#include "Foundation/Bytes.h"
#include "Platform/bluetooth/sim/WavAudio.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

bool writeWav(const std::filesystem::path& path, int sampleRate,
              std::span<const std::int16_t> samples) {
  const Bytes bytes =
      platform::encodeWav({sampleRate, std::vector<std::int16_t>(samples.begin(), samples.end())});
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

std::filesystem::path speechFixturePath() {
  return sourceRoot() / "tests/support/fixtures/turn_on_the_lights_16k.wav";
}

}  // namespace lumaro::test
