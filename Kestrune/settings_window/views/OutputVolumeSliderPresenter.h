#pragma once

// What the output level slider shows, decided without Qt: its range in percent with the step it
// moves by, the key of its label, and the value column's text. Pure functions; any thread.

#include <string>
#include <string_view>

namespace kestrune {

// 0 … 1000 percent in steps of 20; 100 plays the voice at its own level.
struct OutputVolumeRange {
  static constexpr double minimum = 0;
  static constexpr double maximum = 1000;
  static constexpr double step = 20;
};

inline constexpr std::string_view kOutputVolumeTitleKey = "audio.volume.title";

// The level rounded to a whole percent, halves away from zero, followed by "%": "151%" for
// 150.5.
std::string outputVolumeValueText(double percent);

}  // namespace kestrune
