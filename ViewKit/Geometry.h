#pragma once

// Points, sizes and rectangles in the design's points (device-independent pixels), y downwards.
// Plain values without Qt; any thread.

namespace lumaro::viewkit {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  static constexpr Rect centered(Point center, Size size) {
    return {{center.x - size.width / 2, center.y - size.height / 2}, size};
  }
  constexpr double minX() const { return origin.x; }
  constexpr double minY() const { return origin.y; }
  constexpr double maxX() const { return origin.x + size.width; }
  constexpr double maxY() const { return origin.y + size.height; }
  constexpr Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A point as fractions of a box: (0, 0) its top left corner, (1, 1) its bottom right corner.
struct UnitPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

}  // namespace lumaro::viewkit
