#pragma once

// The weights of the system font and its named text styles as views name them, without Qt. Sizes
// are points, and a point is a device-independent pixel: a 13-point font is 13 pixels high at
// scale 1.

namespace lumaro::viewkit {

enum class FontWeight { regular, medium, semibold, bold };
// The system font's own design, its variant whose characters all have one width, or its own
// design with digits of one width, so that figures line up and a number keeps its width.
enum class FontDesign { standard, monospaced, monospacedDigits };

struct FontSpec {
  double size = 13;
  FontWeight weight = FontWeight::regular;
  FontDesign design = FontDesign::standard;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// The font at its size and weight with digits of one width: a named text style or a size's
// figures that must line up, such as counts, times and durations in columns.
constexpr FontSpec monospacedDigits(FontSpec font) {
  font.design = FontDesign::monospacedDigits;
  return font;
}

// The desktop platform's named text styles, at their default sizes and weights.
namespace TextStyle {
inline constexpr FontSpec body{13, FontWeight::regular};
inline constexpr FontSpec title3{15, FontWeight::regular};
inline constexpr FontSpec headline{13, FontWeight::bold};
inline constexpr FontSpec subheadline{11, FontWeight::regular};
inline constexpr FontSpec caption{10, FontWeight::regular};
inline constexpr FontSpec caption2{10, FontWeight::medium};
}  // namespace TextStyle

}  // namespace lumaro::viewkit
