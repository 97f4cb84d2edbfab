#pragma once

// Holds one element across its own width: the element as wide as it may be (its maximum width
// at most), centred, and as high as it needs at that width, at the column's top. Main thread
// only.

#include <QWidget>

namespace kestrune {

class OnboardingCentredColumn final : public QWidget {
 public:
  // Takes the element as its child.
  OnboardingCentredColumn(QWidget* element, QWidget* parent);

  QWidget* element() const { return element_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int elementWidth(int width) const;

  QWidget* element_;
};

}  // namespace kestrune
