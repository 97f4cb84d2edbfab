#pragma once

// The battery of a device card: its symbol in a 20-point frame with the charging badge at the
// frame's bottom-trailing corner (moved 3 points right and down), then the level text, all in
// the battery colour. Clicks on the symbol or the text call back. Main thread only.

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "ViewKit/Color.h"

namespace kestrune {

class RemoteDeviceCardBatteryLabel final : public QWidget {
 public:
  static constexpr double kSymbolFrame = 20;
  static constexpr double kSpacing = 4;
  static constexpr double kBadgeOffset = 3;
  static constexpr double kHeight = 16;

  explicit RemoteDeviceCardBatteryLabel(QWidget* parent = nullptr);

  void set(std::string_view symbol, lumaro::viewkit::ColorSpec color, bool badge,
           std::string_view text, std::function<void()> onTap);

  const std::string& symbol() const { return symbol_; }
  bool showsBadge() const { return badge_; }
  const lumaro::viewkit::ColorSpec& color() const { return color_; }
  QString text() const { return text_; }
  QRectF symbolRect() const;
  QRectF textRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool hits(QPointF point) const;

  std::string symbol_;
  lumaro::viewkit::ColorSpec color_;
  bool badge_ = false;
  QString text_;
  std::function<void()> onTap_;
};

}  // namespace kestrune
