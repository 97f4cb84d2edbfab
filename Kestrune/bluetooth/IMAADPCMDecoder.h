#pragma once

// Decodes IMA (DVI) ADPCM, two 4-bit codes per byte, into signed 16-bit samples. Each voice
// link owns one decoder and uses it on that link's queue only; the state carries over from one
// call to the next, so consecutive frames of a stream decode as one continuous signal.

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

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
