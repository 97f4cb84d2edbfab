// Fuzzes the decoder and the post-processor. The input is: one byte of flags (bit 0: low nibble
// first, bit 1: a sync follows), the sync as a 32-bit predictor and a 32-bit step index when
// flagged, an 8-byte gain in decibels (any double, NaN and infinities included) when present,
// then ADPCM bytes decoded as frames of the first byte's size.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "Kestrune/bluetooth/IMAADPCMDecoder.h"
#include "Kestrune/bluetooth/PCMPostprocessor.h"
#include "fuzz/FuzzTarget.h"

namespace {

template <class T>
bool take(const std::uint8_t*& data, std::size_t& size, T& value) {
  if (size < sizeof(T))
    return false;
  std::memcpy(&value, data, sizeof(T));
  data += sizeof(T);
  size -= sizeof(T);
  return true;
}

void checkState(const kestrune::IMAADPCMDecoder& decoder) {
  if (decoder.predictor() < -32768 || decoder.predictor() > 32767 || decoder.stepIndex() < 0 ||
      decoder.stepIndex() > 88)
    std::abort();
}

}  // namespace

LUMARO_FUZZ_TARGET(adpcm_decoder)(const std::uint8_t* data, std::size_t size) {
  std::uint8_t flags = 0;
  if (!take(data, size, flags))
    return 0;
  kestrune::IMAADPCMDecoder decoder;
  decoder.setLowNibbleFirst(flags & 0x01);
  if (flags & 0x02) {
    std::int32_t predictor = 0;
    std::int32_t stepIndex = 0;
    if (!take(data, size, predictor) || !take(data, size, stepIndex))
      return 0;
    decoder.applySync(predictor, stepIndex);
    checkState(decoder);
  }
  double gainDB = 0.0;
  take(data, size, gainDB);
  const std::size_t frameSize = 1 + (flags >> 2);
  for (std::size_t offset = 0; offset < size; offset += frameSize) {
    const std::span<const std::uint8_t> frame(data + offset, std::min(frameSize, size - offset));
    const auto samples = decoder.decode(frame);
    checkState(decoder);
    if (samples.size() != frame.size() * 2 ||
        (!samples.empty() && samples.back() != decoder.predictor()))
      std::abort();
    if (kestrune::PCMPostprocessor::process(samples, gainDB).size() != samples.size())
      std::abort();
  }
  return 0;
}
