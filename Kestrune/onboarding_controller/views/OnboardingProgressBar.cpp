#include "Kestrune/onboarding_controller/views/OnboardingProgressBar.h"

#include <QPainter>
#include <QPainterPath>

#include "Kestrune/onboarding_controller/views/OnboardingFramePresenter.h"
#include "ViewKit/Style.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

namespace {

constexpr int kBarHeight = 3;

QPainterPath capsule(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
  return path;
}

}  // namespace

OnboardingProgressBar::OnboardingProgressBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kBarHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OnboardingProgressBar::setStep(OnboardingStep step) {
  step_ = step;
  update();
}

double OnboardingProgressBar::fillWidth() const {
  return progressFillWidth(step_, width());
}

void OnboardingProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track(rect());
  painter.fillPath(capsule(track), lumaro::viewkit::resolveColor(
                                       this, ColorSpec::system(SystemColor::primary, 0.09)));
  if (const double fill = fillWidth(); fill > 0) {
    painter.fillPath(capsule(QRectF(track.left(), track.top(), fill, track.height())),
                     lumaro::viewkit::resolveColor(this, ColorSpec::system(SystemColor::primary)));
  }
}

}  // namespace kestrune
