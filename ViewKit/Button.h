#pragma once

// A push button in one of the platform's styles: plain (no chrome; its content is whatever is
// laid out inside it, or its title), borderless (the title in the tint colour), bordered and
// bordered-prominent (a bezel), at a large, regular, small or mini control size. A disabled button
// never calls its action. Titles are plain text. Main thread only.

#include <QAbstractButton>
#include <functional>
#include <optional>
#include <string_view>

#include "ViewKit/Color.h"

namespace lumaro::viewkit {

enum class ButtonStyle { plain, borderless, bordered, borderedProminent };
enum class ControlSize { large, regular, small, mini };

class Button final : public QAbstractButton {
 public:
  explicit Button(ButtonStyle style = ButtonStyle::plain, QWidget* parent = nullptr);

  void setButtonStyle(ButtonStyle style);
  ButtonStyle buttonStyle() const { return style_; }
  void setControlSize(ControlSize size);
  ControlSize controlSize() const { return size_; }
  void setTitle(std::string_view title);
  // The colour of a borderless title and of a prominent bezel; the accent by default.
  void setTint(ColorSpec tint);
  void setAction(std::function<void()> action);
  // A plain button's background: a rounded rectangle (a capsule when the radius is absent).
  void setBackground(std::optional<ColorSpec> fill, std::optional<double> cornerRadius);
  // Draws no focus ring when the button has keyboard focus.
  void setFocusEffectEnabled(bool enabled);
  bool isFocusEffectEnabled() const { return focusEffect_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  double fontSize() const;
  double bezelHeight() const;

  ButtonStyle style_;
  ControlSize size_ = ControlSize::regular;
  ColorSpec tint_ = ColorSpec::system(SystemColor::accent);
  std::function<void()> action_;
  std::optional<ColorSpec> background_;
  std::optional<double> backgroundRadius_;
  bool focusEffect_ = true;
};

}  // namespace lumaro::viewkit
