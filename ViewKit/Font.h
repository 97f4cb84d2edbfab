#pragma once

// The weights of the system font as views name them, without Qt. Sizes are points, and a point
// is a device-independent pixel: a 13-point font is 13 pixels high at scale 1.

namespace lumaro::viewkit {

enum class FontWeight { regular, medium, semibold, bold };

struct FontSpec {
  double size = 13;
  FontWeight weight = FontWeight::regular;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

}  // namespace lumaro::viewkit
