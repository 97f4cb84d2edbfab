#pragma once

// A layer over the whole of its parent, for what the window shows above everything else. It
// fades in when presented and out when dismissed, at once when the environment asks for reduced
// motion or when no animation is wanted (a window made with the layer presented); its content
// stays while it fades out. While it is shown it takes every click, so nothing beneath it can be
// reached. Main thread only.

#include <QWidget>

class QVariantAnimation;

namespace kestrune {

class OnboardingOverlayLayer final : public QWidget {
 public:
  explicit OnboardingOverlayLayer(QWidget* parent);

  void setPresented(bool presented, bool animated);
  bool isPresented() const { return presented_; }
  // Lays `content` over the whole layer in place of the content before, which goes out of the
  // window now and is deleted on a later turn (it may be handling the click that replaced it).
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setOpacity(double opacity);

  bool presented_ = false;
  QWidget* content_ = nullptr;
  QVariantAnimation* fade_ = nullptr;
};

}  // namespace kestrune
