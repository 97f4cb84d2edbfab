#pragma once

// Decodes IMA (DVI) ADPCM, two 4-bit codes per byte, into signed 16-bit samples. Each voice
// link owns one decoder and uses it on that link's queue only; the state carries over from one
// call to the next, so consecutive frames of a stream decode as one continuous signal.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

// The step sizes and index adjustments of the IMA ADPCM standard.
inline constexpr std::array<int, 89> imaStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::array<int, 8> imaIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8};

class IMAADPCMDecoder final {
 public:
  static constexpr int minimumPredictor = -32768;
  static constexpr int maximumPredictor = 32767;
  static constexpr int maximumStepIndex = 88;

  IMAADPCMDecoder() = default;

  // The last decoded sample; always within -32768...32767.
  int predictor() const { return predictor_; }
  // The index into the step table; always within 0...88.
  int stepIndex() const { return stepIndex_; }
  // False decodes the high nibble of each byte first, true the low nibble first.
  bool lowNibbleFirst() const { return lowNibbleFirst_; }

  // Both setters clamp to the ranges above.
  void setPredictor(int predictor);
  void setStepIndex(int stepIndex);
  void setLowNibbleFirst(bool lowNibbleFirst) { lowNibbleFirst_ = lowNibbleFirst; }

  // Re-seeds the state as an audio sync asks, clamped; the nibble order is kept.
  void applySync(int predictor, int stepIndex);
  // Back to predictor 0 and step index 0 at a stream boundary; the nibble order is kept.
  void reset();

  // Two samples per input byte.
  std::vector<std::int16_t> decode(std::span<const std::uint8_t> bytes);

 private:
  int predictor_ = 0;
  int stepIndex_ = 0;
  bool lowNibbleFirst_ = false;
};

}  // namespace kestrune
