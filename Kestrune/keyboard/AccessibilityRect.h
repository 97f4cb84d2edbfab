#pragma once

// A rectangle in accessibility screen coordinates (origin at the top left of the main display,
// y growing downward). Plain value.

namespace kestrune {

struct AccessibilityRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  // The two share some area; rectangles that only touch do not.
  bool intersects(const AccessibilityRect& other) const {
    return width > 0 && height > 0 && other.width > 0 && other.height > 0 &&
           minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
           other.minY() < maxY();
  }
  friend bool operator==(const AccessibilityRect&, const AccessibilityRect&) = default;
};

}  // namespace kestrune
