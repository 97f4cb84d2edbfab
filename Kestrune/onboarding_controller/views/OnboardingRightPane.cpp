#include "Kestrune/onboarding_controller/views/OnboardingRightPane.h"

#include <QGraphicsBlurEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "Kestrune/onboarding_controller/views/OnboardingRightPanePresenter.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"

namespace kestrune {

using lumaro::viewkit::points;

namespace {

// The white circle behind the content, in the opacity of the environment's appearance.
class DecorativeCircle final : public QWidget {
 public:
  explicit DecorativeCircle(QWidget* parent) : QWidget(parent) {
    setObjectName("onboarding.rightPane.circle");
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    lumaro::viewkit::setFixedFrame(this, kDecorativeCircleDiameter, kDecorativeCircleDiameter);
    auto* blur = new QGraphicsBlurEffect(this);
    blur->setBlurRadius(kDecorativeCircleBlur);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    setGraphicsEffect(blur);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor white(Qt::white);
    white.setAlphaF(decorativeCircleOpacity(lumaro::viewkit::environment(this).appearance));
    painter.setBrush(white);
    painter.drawEllipse(QRectF(rect()));
  }
};

}  // namespace

OnboardingRightPane::OnboardingRightPane(QWidget* parent) : QWidget(parent) {
  setObjectName("onboarding.rightPane");
  circle_ = new DecorativeCircle(this);
  scroll_ = new lumaro::viewkit::ScrollView(this);
  scroll_->setShowsIndicators(false);
  auto* column = new QWidget;
  centring_ = new QWidget(column);
  content_ = new QWidget(centring_);
  content_->setObjectName("onboarding.rightPane.content");
  auto* centred = new QVBoxLayout(centring_);
  centred->setContentsMargins(0, 0, 0, 0);
  centred->addStretch(1);
  centred->addWidget(content_);
  centred->addStretch(1);
  auto* insets = new QVBoxLayout(column);
  const int inset = points(kRightPaneVerticalInset);
  insets->setContentsMargins(0, inset, 0, inset);
  insets->addWidget(centring_);
  scroll_->setContent(column);
}

void OnboardingRightPane::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  centring_->setMinimumHeight(std::max(height() - 2 * points(kRightPaneVerticalInset), 0));
  QRect circle = circle_->rect();
  circle.moveCenter(rect().center() +
                    QPoint(points(kDecorativeCircleOffset), -points(kDecorativeCircleOffset)));
  circle_->move(circle.topLeft());
}

void OnboardingRightPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto colors = rightPaneGradientColors(lumaro::viewkit::environment(this).appearance);
  QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
  gradient.setColorAt(0, lumaro::viewkit::toQColor(colors[0]));
  gradient.setColorAt(1, lumaro::viewkit::toQColor(colors[1]));
  painter.fillRect(rect(), gradient);
}

}  // namespace kestrune
