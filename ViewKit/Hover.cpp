#include "ViewKit/Hover.h"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

#include "ViewKit/Environment.h"

namespace lumaro::viewkit {

HoverAnimator::HoverAnimator(QWidget* widget, std::function<void()> onChange,
                             std::function<void(bool)> onHoverChange)
    : QObject(widget),
      widget_(widget),
      onChange_(std::move(onChange)),
      onHoverChange_(std::move(onHoverChange)),
      animation_(new QVariantAnimation(this)) {
  widget_->setAttribute(Qt::WA_Hover, true);
  widget_->installEventFilter(this);
  animation_->setDuration(static_cast<int>(kDefaultDuration.count()));
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(animation_, &QVariantAnimation::valueChanged, this,
                   [this](const QVariant& value) {
                     progress_ = value.toDouble();
                     if (onChange_) {
                       onChange_();
                     }
                   });
}

void HoverAnimator::setHovered(bool hovered) {
  if (hovered == hovered_) {
    return;
  }
  hovered_ = hovered;
  if (onHoverChange_) {
    onHoverChange_(hovered);
  }
  const double target = hovered ? 1.0 : 0.0;
  animation_->stop();
  if (environment(widget_).reduceMotion) {
    progress_ = target;
    if (onChange_) {
      onChange_();
    }
    return;
  }
  animation_->setStartValue(progress_);
  animation_->setEndValue(target);
  animation_->start();
}

void HoverAnimator::setDuration(std::chrono::milliseconds duration) {
  animation_->setDuration(static_cast<int>(duration.count()));
}

std::chrono::milliseconds HoverAnimator::duration() const {
  return std::chrono::milliseconds(animation_->duration());
}

bool HoverAnimator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
      setHovered(true);
    } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
      setHovered(false);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace lumaro::viewkit
