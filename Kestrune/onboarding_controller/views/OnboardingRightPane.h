#pragma once

// The right-hand pane of the onboarding window: a gradient from its top-leading to its
// bottom-trailing corner, a large white circle above and right of its centre, softened by a blur
// of its own and nearly invisible in the dark, and over both a scroll view without indicators
// whose content is as wide as the pane, at least as high as the pane less 28 above and below,
// and centred in that height. The window puts each build's content into `content()`. Main
// thread only.

#include <QWidget>

namespace lumaro::viewkit {
class ScrollView;
}

namespace kestrune {

class OnboardingRightPane final : public QWidget {
 public:
  explicit OnboardingRightPane(QWidget* parent);

  // The column the content stands in, centred in the scrolling height.
  QWidget* content() const { return content_; }
  QWidget* decorativeCircle() const { return circle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* circle_ = nullptr;
  lumaro::viewkit::ScrollView* scroll_ = nullptr;
  // Keeps the content at least the pane's height less the insets.
  QWidget* centring_ = nullptr;
  QWidget* content_ = nullptr;
};

}  // namespace kestrune
