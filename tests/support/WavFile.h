#pragma once

// Writes the mono 16-bit PCM WAV files the tests hand to sox, and names the spoken fixture (read
// with platform::readWav).

#include <cstdint>
#include <filesystem>
#include <span>

namespace lumaro::test {

// Writes the samples as a RIFF WAVE file in mono 16-bit PCM; false when the file could not be
// written.
bool writeWav(const std::filesystem::path& path, int sampleRate,
              std::span<const std::int16_t> samples);

// The spoken command the simulated remote streams: "Turn on the living room lights.", 16 kHz.
std::filesystem::path speechFixturePath();

}  // namespace lumaro::test
