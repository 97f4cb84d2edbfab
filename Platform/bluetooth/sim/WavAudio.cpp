#include "Platform/bluetooth/sim/WavAudio.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"

namespace lumaro::platform {

namespace {

std::uint32_t wavLittle32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                    static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t wavLittle16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool wavTagAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

void putWavLittle(Bytes& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

void putWavTag(Bytes& bytes, std::string_view tag) {
  bytes.insert(bytes.end(), tag.begin(), tag.end());
}

}  // namespace

std::string describe(WavError error) {
  switch (error) {
    case WavError::unreadable:
      return "the file could not be read";
    case WavError::notWave:
      return "not a RIFF WAVE file";
    case WavError::truncated:
      return "the file is cut short";
    case WavError::notPcm:
      return "not PCM audio";
    case WavError::notMono:
      return "not mono";
    case WavError::not16Bit:
      return "not 16-bit samples";
    case WavError::noData:
      return "no audio data";
    case WavError::wrongRate:
      return "not 16 kHz";
    case WavError::noSamples:
      return "no samples";
  }
  return "unknown error";
}

Expected<PcmAudio, WavError> parseWav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || !wavTagAt(bytes, 0, "RIFF") || !wavTagAt(bytes, 8, "WAVE")) {
    return unexpected(WavError::notWave);
  }
  PcmAudio audio;
  bool formatSeen = false;
  std::size_t at = 12;
  for (; at + 8 <= bytes.size();) {
    const std::uint32_t size = wavLittle32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) {
      return unexpected(WavError::truncated);
    }
    if (wavTagAt(bytes, at, "fmt ")) {
      if (size < 16) {
        return unexpected(WavError::truncated);
      }
      if (wavLittle16(bytes, body) != 1) {
        return unexpected(WavError::notPcm);
      }
      if (wavLittle16(bytes, body + 2) != 1) {
        return unexpected(WavError::notMono);
      }
      if (wavLittle16(bytes, body + 14) != 16) {
        return unexpected(WavError::not16Bit);
      }
      audio.sampleRate =
          static_cast<int>(std::min<std::uint32_t>(wavLittle32(bytes, body + 4), 1'000'000'000));
      formatSeen = true;
    } else if (wavTagAt(bytes, at, "data")) {
      if (!formatSeen) {
        return unexpected(WavError::noData);
      }
      audio.samples.reserve(size / 2);
      for (std::size_t i = body; i + 1 < body + size; i += 2) {
        audio.samples.push_back(static_cast<std::int16_t>(wavLittle16(bytes, i)));
      }
      return audio;
    }
    at = body + size + (size & 1);
  }
  return unexpected(at > bytes.size() ? WavError::truncated : WavError::noData);
}

Expected<PcmAudio, WavError> readWav(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return unexpected(WavError::unreadable);
  }
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    return unexpected(WavError::unreadable);
  }
  return parseWav(bytes);
}

Bytes encodeWav(const PcmAudio& audio) {
  const auto dataSize = static_cast<std::uint32_t>(audio.samples.size() * 2);
  const auto rate = static_cast<std::uint32_t>(audio.sampleRate);
  Bytes bytes;
  bytes.reserve(44 + dataSize);
  putWavTag(bytes, "RIFF");
  putWavLittle(bytes, 36 + dataSize, 4);
  putWavTag(bytes, "WAVEfmt ");
  putWavLittle(bytes, 16, 4);
  putWavLittle(bytes, 1, 2);  // PCM
  putWavLittle(bytes, 1, 2);  // mono
  putWavLittle(bytes, rate, 4);
  putWavLittle(bytes, rate * 2, 4);
  putWavLittle(bytes, 2, 2);
  putWavLittle(bytes, 16, 2);
  putWavTag(bytes, "data");
  putWavLittle(bytes, dataSize, 4);
  for (const std::int16_t sample : audio.samples) {
    putWavLittle(bytes, static_cast<std::uint16_t>(sample), 2);
  }
  return bytes;
}

Expected<VoiceClip, WavError> makeVoiceClip(PcmAudio audio, std::size_t frameBytes) {
  if (audio.sampleRate != kVoiceSampleRate) {
    return unexpected(WavError::wrongRate);
  }
  if (audio.samples.empty()) {
    return unexpected(WavError::noSamples);
  }
  // Two samples a byte; the last frame is filled up with silence.
  const std::size_t frameSamples = std::max<std::size_t>(frameBytes, 1) * 2;
  std::vector<std::int16_t> padded = audio.samples;
  padded.resize((padded.size() + frameSamples - 1) / frameSamples * frameSamples, 0);
  VoiceClip clip{std::move(audio), ImaAdpcmEncoder().encode(padded)};
  return clip;
}

}  // namespace lumaro::platform
