#pragma once

// Reads and writes the mono 16-bit PCM WAV files the tests use as fixtures and hand to sox.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace lumaro::test {

struct PcmAudio {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;
};

// The samples of a RIFF WAVE file in mono 16-bit PCM; absent for anything else, a file cut
// short included. Chunks other than "fmt " and "data" are skipped.
std::optional<PcmAudio> readWav(const std::filesystem::path& path);

// Writes the samples as a RIFF WAVE file in mono 16-bit PCM; false when the file could not be
// written.
bool writeWav(const std::filesystem::path& path, int sampleRate,
              std::span<const std::int16_t> samples);

// The spoken command the simulated remote streams: "Turn on the living room lights.", 16 kHz.
std::filesystem::path speechFixturePath();

}  // namespace lumaro::test
