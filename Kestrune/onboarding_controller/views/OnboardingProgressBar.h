#pragma once

// The header's progress bar: a capsule track in the primary colour at 0.09 with a capsule in
// the primary colour over it from the leading edge, as wide as the step's share of the bar.
// Main thread only.

#include <QWidget>

#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

class OnboardingProgressBar final : public QWidget {
 public:
  explicit OnboardingProgressBar(QWidget* parent = nullptr);

  void setStep(OnboardingStep step);
  // The filled capsule's width at the bar's current width.
  double fillWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OnboardingStep step_ = OnboardingStep::welcome;
};

}  // namespace kestrune
