#include "Kestrune/onboarding_controller/views/OnboardingCentredColumn.h"

#include <algorithm>

namespace kestrune {

OnboardingCentredColumn::OnboardingCentredColumn(QWidget* element, QWidget* parent)
    : QWidget(parent), element_(element) {
  element_->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QSize OnboardingCentredColumn::sizeHint() const {
  return element_->sizeHint();
}

QSize OnboardingCentredColumn::minimumSizeHint() const {
  return element_->minimumSizeHint();
}

int OnboardingCentredColumn::heightForWidth(int width) const {
  const int allowed = elementWidth(width);
  return element_->hasHeightForWidth() ? element_->heightForWidth(allowed)
                                       : element_->sizeHint().height();
}

void OnboardingCentredColumn::resizeEvent(QResizeEvent*) {
  const int allowed = elementWidth(width());
  element_->setGeometry((width() - allowed) / 2, 0, allowed, heightForWidth(width()));
}

int OnboardingCentredColumn::elementWidth(int width) const {
  return std::min(width, element_->maximumWidth());
}

}  // namespace kestrune
