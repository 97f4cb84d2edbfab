#pragma once

// A vertical scroll view: its content takes the view's width and as much height as it needs,
// and scrolls when that is more than the view shows. The view draws nothing of its own (no
// frame, no background) but its indicator, a slim knob along the trailing edge while the content
// overflows; without indicators it shows none, and the content still scrolls by wheel or
// trackpad. Main thread only.

#include <QScrollArea>

namespace lumaro::viewkit {

class ScrollView final : public QScrollArea {
 public:
  explicit ScrollView(QWidget* parent = nullptr);

  // Takes ownership of the content, which fills the view's width from its top.
  void setContent(QWidget* content);
  void setShowsIndicators(bool shows);
  bool showsIndicators() const { return showsIndicators_; }

 private:
  bool showsIndicators_ = true;
};

}  // namespace lumaro::viewkit
