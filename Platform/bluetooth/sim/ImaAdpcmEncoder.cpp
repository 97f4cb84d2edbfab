#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"

#include <algorithm>
#include <array>

namespace lumaro::platform {

namespace {

constexpr std::array<int, 89> kEncoderStepSizes = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::array<int, 16> kEncoderIndexChanges = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                      -1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace

int ImaAdpcmEncoder::encodeSample(int sample) {
  int step = kEncoderStepSizes[static_cast<std::size_t>(stepIndex_)];
  int difference = sample - predictor_;
  const int sign = difference < 0 ? 8 : 0;
  if (sign) {
    difference = -difference;
  }
  // Successive approximation of the difference in three bits, tracking what a decoder will
  // reconstruct from them.
  int code = 0;
  int reconstructed = step >> 3;
  if (difference >= step) {
    code = 4;
    difference -= step;
    reconstructed += step;
  }
  step >>= 1;
  if (difference >= step) {
    code |= 2;
    difference -= step;
    reconstructed += step;
  }
  step >>= 1;
  if (difference >= step) {
    code |= 1;
    reconstructed += step;
  }
  predictor_ =
      std::clamp(sign ? predictor_ - reconstructed : predictor_ + reconstructed, -32768, 32767);
  code |= sign;
  stepIndex_ = std::clamp(stepIndex_ + kEncoderIndexChanges[static_cast<std::size_t>(code)], 0, 88);
  return code;
}

Bytes ImaAdpcmEncoder::encode(std::span<const std::int16_t> samples) {
  Bytes bytes;
  bytes.reserve(samples.size() / 2);
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    const int first = encodeSample(samples[i]);
    const int second = encodeSample(samples[i + 1]);
    bytes.push_back(static_cast<std::uint8_t>(
        order_ == NibbleOrder::highFirst ? first << 4 | second : second << 4 | first));
  }
  return bytes;
}

}  // namespace lumaro::platform
