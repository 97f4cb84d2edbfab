#pragma once

// Where an accessibility element lies in its window, as fractions of the window's frame in
// screen coordinates with the origin at the top left. Plain value.

#include <tuple>

#include "Foundation/json/RecordFields.h"

namespace kestrune {

struct NormalizedAccessibilityFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const NormalizedAccessibilityFrame&,
                         const NormalizedAccessibilityFrame&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::NormalizedAccessibilityFrame> {
  using F = kestrune::NormalizedAccessibilityFrame;
  static constexpr auto fields = std::make_tuple(
      field("x", &F::x), field("y", &F::y), field("width", &F::width), field("height", &F::height));
};
