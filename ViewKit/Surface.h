#pragma once

// A rounded card surface: fill layers in a rounded rectangle with continuous corners, a border
// stroked inside the shape, a soft shadow cast outside it, and an opacity for the whole card
// with its content. With a hover style it follows the pointer, easing between the two looks
// in 0.14 s, or switching at once when the environment asks for reduced motion. Clicks inside
// the rounded shape can call a callback; clicks outside it pass to the view beneath.
// Main thread only.

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ViewKit/Color.h"
#include "ViewKit/Geometry.h"

namespace lumaro::viewkit {

class HoverAnimator;

struct SurfaceStyle {
  double cornerRadius = 11;
  std::vector<ColorSpec> fills;  // back to front
  std::optional<ColorSpec> border;
  double borderWidth = 1;
  std::optional<ColorSpec> shadowColor;
  double shadowRadius = 0;
  Point shadowOffset{0, 1};

  friend bool operator==(const SurfaceStyle&, const SurfaceStyle&) = default;
};

class Surface : public QWidget {
 public:
  explicit Surface(QWidget* parent = nullptr);
  ~Surface() override;

  void setSurfaceStyle(const SurfaceStyle& style);
  // The look while hovered; none: the surface does not follow the pointer.
  void setHoverStyle(std::optional<SurfaceStyle> style);
  // How long the look takes to ease between its two forms (0.14 s unless set).
  void setHoverDuration(std::chrono::milliseconds duration);
  std::chrono::milliseconds hoverDuration() const;
  // Opacity of the whole surface with its content.
  void setContentOpacity(double opacity);
  // A single click inside the rounded shape (not on a child that takes clicks) calls this.
  void setOnTap(std::function<void()> onTap);
  // Called whenever the hover state changes (before the look has finished easing).
  void setOnHoverChange(std::function<void(bool)> onHoverChange);

  const SurfaceStyle& surfaceStyle() const { return style_; }
  bool isHovered() const;
  // 0 not hovered … 1 hovered; between the two while easing.
  double hoverProgress() const;
  double contentOpacity() const { return opacity_; }

  // The look drawn now: the style, or the hover style, or a mix while easing.
  struct ResolvedLook {
    std::vector<QColor> fills;
    QColor border;
    double borderWidth = 0;
    QColor shadow;
    double shadowRadius = 0;
    QPointF shadowOffset;
  };
  ResolvedLook currentLook() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool insideShape(QPointF point) const;
  void refreshEffect();

  SurfaceStyle style_;
  std::optional<SurfaceStyle> hoverStyle_;
  double opacity_ = 1;
  std::function<void()> onTap_;
  std::function<void(bool)> onHoverChange_;
  std::unique_ptr<HoverAnimator> hover_;
  std::optional<std::chrono::milliseconds> hoverDuration_;
  bool pressed_ = false;
};

}  // namespace lumaro::viewkit
