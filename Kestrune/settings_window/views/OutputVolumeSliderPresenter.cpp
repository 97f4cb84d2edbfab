#include "Kestrune/settings_window/views/OutputVolumeSliderPresenter.h"

#include <cmath>

namespace kestrune {

std::string outputVolumeValueText(double percent) {
  // The stored level is always finite; anything else would read as nothing at all.
  const long long rounded = std::isfinite(percent) ? std::llround(percent) : 0;
  return std::to_string(rounded) + "%";
}

}  // namespace kestrune
