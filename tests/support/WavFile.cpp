#include "tests/support/WavFile.h"

#include <fstream>
#include <string_view>

#include "Foundation/Bytes.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

namespace {

void putLittle(Bytes& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

}  // namespace

bool writeWav(const std::filesystem::path& path, int sampleRate,
              std::span<const std::int16_t> samples) {
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  Bytes bytes = bytesOf("RIFF");
  putLittle(bytes, 36 + dataSize, 4);
  for (const char tag : std::string_view("WAVEfmt ")) {
    bytes.push_back(static_cast<std::uint8_t>(tag));
  }
  putLittle(bytes, 16, 4);
  putLittle(bytes, 1, 2);  // PCM
  putLittle(bytes, 1, 2);  // mono
  putLittle(bytes, rate, 4);
  putLittle(bytes, rate * 2, 4);
  putLittle(bytes, 2, 2);
  putLittle(bytes, 16, 2);
  for (const char tag : std::string_view("data")) {
    bytes.push_back(static_cast<std::uint8_t>(tag));
  }
  putLittle(bytes, dataSize, 4);
  for (const std::int16_t sample : samples) {
    putLittle(bytes, static_cast<std::uint16_t>(sample), 2);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

std::filesystem::path speechFixturePath() {
  return sourceRoot() / "tests/support/fixtures/turn_on_the_lights_16k.wav";
}

}  // namespace lumaro::test
