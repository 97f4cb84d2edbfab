#pragma once

// Colours as views name them, without Qt: fixed sRGB values, colours with a light and a dark
// value, the platform's semantic styles, and a colour taken at an opacity. Resolving one
// against an appearance and an accent gives the sRGB value to draw. Plain values; any thread.

#include <string_view>
#include <variant>

namespace lumaro::viewkit {

// sRGB components from 0 to 1.
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  Rgba multipliedAlpha(double factor) const { return {red, green, blue, alpha * factor}; }
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum class Appearance { light, dark };

// A colour that resolves to its dark value in a dark appearance and to its light value
// otherwise. The name says which colour it is in test output and logs.
struct DynamicColor {
  std::string_view name;
  Rgba light;
  Rgba dark;

  constexpr Rgba resolved(Appearance appearance) const {
    return appearance == Appearance::dark ? dark : light;
  }
  friend bool operator==(const DynamicColor&, const DynamicColor&) = default;
};

// The platform's own colours and styles. `accent` is the accent of the view's environment.
enum class SystemColor {
  accent,
  primary,         // the default foreground of text
  secondary,       // muted foreground
  quaternaryFill,  // the faint fill behind chips and tiles
  green,
  red,
  orange,
  yellow,
  windowBackground,
  textBackground,     // behind editable text
  separator,          // thin lines between content, and empty cells
  controlBackground,  // behind a control's content, such as a small box of details
};

// A colour a view asks for: a dynamic colour or a system colour, at an opacity.
struct ColorSpec {
  std::variant<DynamicColor, SystemColor> base = SystemColor::primary;
  double opacity = 1.0;

  static ColorSpec system(SystemColor color, double opacity = 1.0) { return {color, opacity}; }
  static ColorSpec dynamic(const DynamicColor& color, double opacity = 1.0) {
    return {color, opacity};
  }
  ColorSpec withOpacity(double factor) const { return {base, opacity * factor}; }

  friend bool operator==(const ColorSpec&, const ColorSpec&) = default;
};

// The accent a view gets when no one sets another.
inline constexpr DynamicColor kDefaultAccent{
    "systemBlue", {0.0, 0.478, 1.0, 1.0}, {0.039, 0.518, 1.0, 1.0}};

// The platform's values of the system colours other than the accent.
DynamicColor systemColorValue(SystemColor color, const DynamicColor& accent = kDefaultAccent);

// The sRGB value of a colour in the given appearance, its opacity folded into alpha.
Rgba resolve(const ColorSpec& color, Appearance appearance,
             const DynamicColor& accent = kDefaultAccent);

// Readable form for test output, e.g. "accent@0.75".
std::string_view colorName(const ColorSpec& color);

}  // namespace lumaro::viewkit
