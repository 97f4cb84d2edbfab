#pragma once

// The voice a simulated remote speaks, read from a RIFF WAVE file: mono 16-bit PCM, and for a
// voice remote 16 kHz as its microphone records, encoded to the IMA ADPCM frames it streams.
// Plain values; any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"

namespace lumaro::platform {

struct PcmAudio {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;

  friend bool operator==(const PcmAudio&, const PcmAudio&) = default;
};

// Why a file gives no voice.
enum class WavError {
  unreadable,  // the file could not be read
  notWave,     // no RIFF WAVE header
  truncated,   // a chunk runs past the end of the file
  notPcm,      // a compressed or floating-point format
  notMono,     // more than one channel
  not16Bit,    // another sample width
  noData,      // no "data" chunk after the "fmt " chunk
  wrongRate,   // a voice remote records 16 kHz only
  noSamples,   // an empty "data" chunk
};

// One sentence on what is wrong, for the error a refused file gets.
std::string describe(WavError error);

// The samples of a RIFF WAVE file in mono 16-bit PCM, at any rate. Chunks other than "fmt " and
// "data" are skipped; an odd last byte of the data is dropped.
Expected<PcmAudio, WavError> parseWav(std::span<const std::uint8_t> bytes);
Expected<PcmAudio, WavError> readWav(const std::filesystem::path& path);
// The audio as a RIFF WAVE file in mono 16-bit PCM, the form parseWav() reads.
Bytes encodeWav(const PcmAudio& audio);

// A voice a remote streams: its samples, and the same samples in IMA ADPCM (high nibble first,
// the state carried through), padded with silence to whole frames.
struct VoiceClip {
  PcmAudio audio;
  Bytes adpcm;
};

inline constexpr int kVoiceSampleRate = 16000;

// Refuses anything but 16 kHz audio with samples in it.
Expected<VoiceClip, WavError> makeVoiceClip(PcmAudio audio, std::size_t frameBytes = 120);

}  // namespace lumaro::platform
