#pragma once

// Follows the pointer over a widget: whether it is hovered, and a progress from 0 to 1 that
// eases out over its duration (0.14 s unless set) when the hover state changes, or jumps at once
// when the widget's environment asks for reduced motion. Owned by the widget it watches; main
// thread only.

#include <QObject>
#include <chrono>
#include <functional>

class QVariantAnimation;
class QWidget;

namespace lumaro::viewkit {

class HoverAnimator final : public QObject {
 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{140};

  // `onChange` runs on every step of the progress; `onHoverChange` when the state flips.
  HoverAnimator(QWidget* widget, std::function<void()> onChange,
                std::function<void(bool)> onHoverChange = {});

  bool isHovered() const { return hovered_; }
  double progress() const { return progress_; }
  // Sets the state as the pointer would (entering or leaving).
  void setHovered(bool hovered);
  // How long the progress takes from one end to the other; applies from the next change.
  void setDuration(std::chrono::milliseconds duration);
  std::chrono::milliseconds duration() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* widget_;
  std::function<void()> onChange_;
  std::function<void(bool)> onHoverChange_;
  QVariantAnimation* animation_;
  bool hovered_ = false;
  double progress_ = 0;
};

}  // namespace lumaro::viewkit
