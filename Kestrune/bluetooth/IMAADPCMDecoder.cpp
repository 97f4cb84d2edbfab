#include "Kestrune/bluetooth/IMAADPCMDecoder.h"

#include <algorithm>
#include <array>

namespace kestrune {

namespace {

// The step sizes and index adjustments of the IMA ADPCM standard.
constexpr std::array<int, 89> stepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int, 8> indexTable = {-1, -1, -1, -1, 2, 4, 6, 8};

struct State {
  int predictor;
  int stepIndex;

  std::int16_t expand(unsigned nibble) {
    const int step = stepTable[static_cast<std::size_t>(stepIndex)];
    int difference = step >> 3;
    if (nibble & 1)
      difference += step >> 2;
    if (nibble & 2)
      difference += step >> 1;
    if (nibble & 4)
      difference += step;
    if (nibble & 8)
      difference = -difference;
    predictor = std::clamp(predictor + difference, IMAADPCMDecoder::minimumPredictor,
                           IMAADPCMDecoder::maximumPredictor);
    stepIndex =
        std::clamp(stepIndex + indexTable[nibble & 7], 0, IMAADPCMDecoder::maximumStepIndex);
    return static_cast<std::int16_t>(predictor);
  }
};

}  // namespace

void IMAADPCMDecoder::setPredictor(int predictor) {
  predictor_ = std::clamp(predictor, minimumPredictor, maximumPredictor);
}

void IMAADPCMDecoder::setStepIndex(int stepIndex) {
  stepIndex_ = std::clamp(stepIndex, 0, maximumStepIndex);
}

void IMAADPCMDecoder::applySync(int predictor, int stepIndex) {
  setPredictor(predictor);
  setStepIndex(stepIndex);
}

void IMAADPCMDecoder::reset() {
  predictor_ = 0;
  stepIndex_ = 0;
}

std::vector<std::int16_t> IMAADPCMDecoder::decode(std::span<const std::uint8_t> bytes) {
  std::vector<std::int16_t> samples(bytes.size() * 2);
  State state{predictor_, stepIndex_};
  std::int16_t* out = samples.data();
  if (lowNibbleFirst_) {
    for (const std::uint8_t byte : bytes) {
      *out++ = state.expand(byte & 0x0Fu);
      *out++ = state.expand(byte >> 4);
    }
  } else {
    for (const std::uint8_t byte : bytes) {
      *out++ = state.expand(byte >> 4);
      *out++ = state.expand(byte & 0x0Fu);
    }
  }
  predictor_ = state.predictor;
  stepIndex_ = state.stepIndex;
  return samples;
}

}  // namespace kestrune
