#pragma once

// A scroll view, vertical unless made horizontal. A vertical view's content takes the view's
// width and as much height as it needs, and scrolls when that is more than the view shows; a
// horizontal view's content takes the view's height and as much width as it needs, the view is
// as high as its content, and it scrolls sideways. The view draws nothing of its own (no
// frame, no background) but its indicator, a slim knob along the trailing edge while the content
// overflows; without indicators it shows none, and the content still scrolls by wheel or
// trackpad. Main thread only.

#include <QScrollArea>

namespace lumaro::viewkit {

enum class ScrollAxis { vertical, horizontal };

class ScrollView final : public QScrollArea {
 public:
  explicit ScrollView(QWidget* parent = nullptr);
  explicit ScrollView(ScrollAxis axis, QWidget* parent = nullptr);

  // Takes ownership of the content, which fills the view's width from its top.
  void setContent(QWidget* content);
  void setShowsIndicators(bool shows);
  bool showsIndicators() const { return showsIndicators_; }
  ScrollAxis axis() const { return axis_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  QScrollBar* indicator() const;

  ScrollAxis axis_;
  bool showsIndicators_ = true;
};

}  // namespace lumaro::viewkit
