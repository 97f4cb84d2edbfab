#include "Kestrune/bluetooth/IMAADPCMDecoder.h"

#include <algorithm>
#include <array>

namespace kestrune {

namespace {

struct State {
  int predictor;
  int stepIndex;

  std::int16_t expand(unsigned nibble) {
    const int step = imaStepTable[static_cast<std::size_t>(stepIndex)];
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
        std::clamp(stepIndex + imaIndexTable[nibble & 7], 0, IMAADPCMDecoder::maximumStepIndex);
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
