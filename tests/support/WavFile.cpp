#include "tests/support/WavFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "Foundation/Bytes.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

namespace {

std::uint32_t little32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                    static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t little16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void putLittle(Bytes& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

bool tagAt(const Bytes& bytes, std::size_t at, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::optional<PcmAudio> readWav(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || !tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) {
    return std::nullopt;
  }
  PcmAudio audio;
  bool formatSeen = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = little32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) {
      return std::nullopt;
    }
    if (tagAt(bytes, at, "fmt ")) {
      if (size < 16 || little16(bytes, body) != 1 || little16(bytes, body + 2) != 1 ||
          little16(bytes, body + 14) != 16) {
        return std::nullopt;
      }
      audio.sampleRate = static_cast<int>(little32(bytes, body + 4));
      formatSeen = true;
    } else if (tagAt(bytes, at, "data")) {
      if (!formatSeen) {
        return std::nullopt;
      }
      for (std::size_t i = body; i + 1 < body + size; i += 2) {
        audio.samples.push_back(static_cast<std::int16_t>(little16(bytes, i)));
      }
      return audio;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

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
