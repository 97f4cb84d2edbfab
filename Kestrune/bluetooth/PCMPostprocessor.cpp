#include "Kestrune/bluetooth/PCMPostprocessor.h"

#include <algorithm>
#include <cmath>

namespace kestrune::PCMPostprocessor {

std::vector<std::int16_t> process(std::span<const std::int16_t> samples, double gainDB) {
  const std::size_t count = samples.size();
  std::vector<std::int16_t> output(samples.begin(), samples.end());
  if (count >= 3) {
    const std::int16_t* x = samples.data();
    for (std::size_t k = 1; k + 1 < count; ++k) {
      // An arithmetic shift: a floor division by 4, so [-1, -1, -1] stays -1.
      output[k] = static_cast<std::int16_t>((x[k - 1] + 2 * x[k] + x[k + 1]) >> 2);
    }
  }
  const double gain =
      std::isfinite(gainDB) ? std::clamp(gainDB, minimumGainDB, maximumGainDB) : 0.0;
  const double factor = std::pow(10.0, gain / 20.0);
  // At unit gain every sample already is a rounded, in-range integer.
  if (factor == 1.0)
    return output;
  for (std::int16_t& sample : output) {
    const double scaled = std::round(static_cast<double>(sample) * factor);
    sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
  }
  return output;
}

}  // namespace kestrune::PCMPostprocessor
