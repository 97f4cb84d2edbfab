#include "Kestrune/onboarding_controller/views/OnboardingOverlayLayer.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <utility>

#include "ViewKit/Environment.h"

namespace kestrune {

namespace {

constexpr int kFadeMilliseconds = 200;

}  // namespace

OnboardingOverlayLayer::OnboardingOverlayLayer(QWidget* parent) : QWidget(parent) {
  setObjectName("onboarding.overlay");
  hide();
  setGeometry(parent->rect());
  parent->installEventFilter(this);
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(kFadeMilliseconds);
  fade_->setEasingCurve(QEasingCurve::InOutQuad);
  QObject::connect(fade_, &QVariantAnimation::valueChanged, this,
                   [this](const QVariant& value) { setOpacity(value.toDouble()); });
  QObject::connect(fade_, &QVariantAnimation::finished, this, [this] {
    setOpacity(presented_ ? 1.0 : 0.0);
    if (!presented_) {
      hide();
    }
  });
}

void OnboardingOverlayLayer::setPresented(bool presented, bool animated) {
  if (presented == presented_) {
    return;
  }
  presented_ = presented;
  fade_->stop();
  if (presented_) {
    raise();
    show();
  }
  if (!animated || lumaro::viewkit::environment(this).reduceMotion) {
    setOpacity(presented_ ? 1.0 : 0.0);
    setVisible(presented_);
    return;
  }
  const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  fade_->setStartValue(effect ? effect->opacity() : (presented_ ? 0.0 : 1.0));
  fade_->setEndValue(presented_ ? 1.0 : 0.0);
  setOpacity(fade_->startValue().toDouble());
  fade_->start();
}

void OnboardingOverlayLayer::setContent(QWidget* content) {
  if (QWidget* previous = std::exchange(content_, content)) {
    previous->hide();
    previous->deleteLater();
  }
  content_->setParent(this);
  content_->setGeometry(rect());
  content_->show();
}

void OnboardingOverlayLayer::setOpacity(double opacity) {
  // Fully shown, the layer draws without an effect, so that its content's own effects draw as
  // they do anywhere else.
  if (opacity >= 1.0) {
    setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (effect == nullptr) {
    effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

bool OnboardingOverlayLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    if (content_ != nullptr) {
      content_->setGeometry(rect());
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrune
