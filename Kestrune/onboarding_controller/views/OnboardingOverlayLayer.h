#pragma once

// A layer over the whole of its parent, for what the window shows above everything else. It
// fades in when presented and out when dismissed, at once when the environment asks for reduced
// motion or when no animation is wanted (a window made with the layer presented). While it is
// shown it takes every click, so nothing beneath it can be reached. Main thread only.

#include <QWidget>

class QVariantAnimation;

namespace kestrune {

class OnboardingOverlayLayer final : public QWidget {
 public:
  explicit OnboardingOverlayLayer(QWidget* parent);

  void setPresented(bool presented, bool animated);
  bool isPresented() const { return presented_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setOpacity(double opacity);

  bool presented_ = false;
  QVariantAnimation* fade_ = nullptr;
};

}  // namespace kestrune
