#include "Kestrune/notices/views/NoticeBubble.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/notices/views/NoticeActionButton.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::DynamicColor;
using lumaro::viewkit::FontWeight;

namespace {

constexpr DynamicColor kBubbleWhite{"white", {1, 1, 1, 1}, {1, 1, 1, 1}};
constexpr double kBubbleCornerRadius = 18;
constexpr double kBubbleStackSpacing = 5;
constexpr double kBubbleIconSpacing = 5;
constexpr double kBubbleButtonTopSpace = 6;
constexpr double kCloseButtonSide = 24;
constexpr double kCloseButtonInset = 7;

// A blurred black shadow of the card's shape, drawn as rings fading out over its radius.
void drawBubbleShadow(QPainter& painter, const QRectF& card, const NoticeShadow& shadow) {
  const int steps = std::max(1, static_cast<int>(std::ceil(shadow.radius / 2)));
  const QRectF moved = card.translated(shadow.offset.x, shadow.offset.y);
  painter.setPen(Qt::NoPen);
  for (int step = steps; step >= 1; --step) {
    const double spread = shadow.radius * step / steps - shadow.radius / 2;
    const double alpha = shadow.opacity / steps * 1.6;
    painter.setBrush(QColor::fromRgbF(0, 0, 0, std::min(1.0, alpha)));
    painter.drawPath(
        lumaro::viewkit::continuousRoundedRect(moved.adjusted(-spread, -spread, spread, spread),
                                               std::max(0.0, kBubbleCornerRadius + spread)));
  }
}

}  // namespace

NoticeBubble::NoticeBubble(NoticeBubbleState state, const TextLookup& texts, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
  using lumaro::viewkit::Text;
  const ColorSpec white = ColorSpec::dynamic(kBubbleWhite);
  if (auto symbol = bubbleTitleSymbol(state_.tier)) {
    icon_ = new lumaro::viewkit::SymbolImage(*symbol, {12, FontWeight::bold}, white, this);
    icon_->setObjectName("notice.icon");
    lumaro::viewkit::setAccessibilityHidden(icon_, true);
  }
  title_ = new Text(state_.title, {14.5, FontWeight::semibold}, this);
  title_->setColor(white);
  title_->setLineLimit(0);
  title_->setObjectName("notice.title");
  if (shownText(state_.text)) {
    body_ = new Text(*state_.text, {13.5, FontWeight::regular}, this);
    body_->setColor(white.withOpacity(0.93));
    body_->setLineLimit(0);
    body_->setObjectName("notice.text");
  }
  if (state_.action) {
    action_ = makeNoticeActionButton(*state_.action, white,
                                     lumaro::viewkit::Insets::symmetric(11, 5), this);
    action_->setBackground(white.withOpacity(0.17), 9);
    action_->setAction([this] { actionPressed_.emit(); });
  }
  if (state_.closable) {
    close_ = new lumaro::viewkit::Button(lumaro::viewkit::ButtonStyle::plain, this);
    close_->setObjectName("notice.close");
    close_->setFocusEffectEnabled(false);
    auto* mark = new lumaro::viewkit::SymbolImage("xmark", {12, FontWeight::semibold},
                                                  white.withOpacity(0.62), close_);
    lumaro::viewkit::Stack::horizontal(close_, 0, Qt::AlignCenter).add(mark);
    lumaro::viewkit::setFixedFrame(close_, kCloseButtonSide, kCloseButtonSide);
    lumaro::viewkit::setAccessibilityLabel(close_, texts.text(kNoticeDismissKey));
    close_->setAction([this] { closeRequested_.emit(); });
  }
  lumaro::viewkit::setAccessibilityLabel(
      this, noticeAccessibilityText(state_.tier, state_.title, state_.text,
                                    state_.accessibilityPrefix, texts));
  layoutForOfferedWidth(std::nullopt);
}

void NoticeBubble::layoutForOfferedWidth(std::optional<double> offeredWidth) {
  const NoticeInsets insets = bubbleInsets(state_.closable);
  const double horizontal = insets.left + insets.right;
  const double iconWidth = icon_ ? icon_->sizeHint().width() + kBubbleIconSpacing : 0;
  double ideal = iconWidth + title_->sizeHint().width();
  if (body_) {
    ideal = std::max<double>(ideal, body_->sizeHint().width());
  }
  if (action_) {
    ideal = std::max<double>(ideal, action_->sizeHint().width());
  }
  const double limit = NoticeBubbleWidthLayout{}.childWidth(offeredWidth);
  const double cardWidth = std::max(horizontal, std::min(limit, std::ceil(ideal) + horizontal));
  const double content = cardWidth - horizontal;

  const double left = kOuterMargin + insets.left;
  double y = kOuterMargin + insets.top;
  const int titleWidth = static_cast<int>(std::max(0.0, content - iconWidth));
  const int titleHeight = title_->heightForWidth(titleWidth);
  title_->setGeometry(static_cast<int>(left + iconWidth), static_cast<int>(y), titleWidth,
                      titleHeight);
  if (icon_) {
    // On the title's first line, its symbol centred on the line.
    const QSize iconSize = icon_->sizeHint();
    const double lineHeight = lumaro::viewkit::lineHeight(lumaro::viewkit::systemFont(14.5));
    icon_->setGeometry(static_cast<int>(left),
                       static_cast<int>(y + (lineHeight - iconSize.height()) / 2), iconSize.width(),
                       iconSize.height());
  }
  y += titleHeight;
  if (body_) {
    y += kBubbleStackSpacing;
    const int bodyHeight = body_->heightForWidth(static_cast<int>(content));
    body_->setGeometry(static_cast<int>(left), static_cast<int>(y), static_cast<int>(content),
                       bodyHeight);
    y += bodyHeight;
  }
  if (action_) {
    y += kBubbleStackSpacing + kBubbleButtonTopSpace;
    const QSize size = action_->sizeHint();
    action_->setGeometry(static_cast<int>(left), static_cast<int>(y),
                         std::min(size.width(), static_cast<int>(content)), size.height());
    y += size.height();
  }
  y += insets.bottom;
  card_ = QSizeF(cardWidth, y - kOuterMargin);
  if (close_) {
    close_->move(static_cast<int>(kOuterMargin + cardWidth - kCloseButtonInset - kCloseButtonSide),
                 static_cast<int>(kOuterMargin + kCloseButtonInset));
  }
  setFixedSize(static_cast<int>(std::ceil(card_.width() + 2 * kOuterMargin)),
               static_cast<int>(std::ceil(card_.height() + 2 * kOuterMargin)));
  update();
}

void NoticeBubble::setTail(std::optional<NoticeTail> tail) {
  if (state_.tail != tail) {
    state_.tail = tail;
    update();
  }
}

QRectF NoticeBubble::cardRect() const {
  return {QPointF(kOuterMargin, kOuterMargin), card_};
}

void NoticeBubble::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = lumaro::viewkit::environment(this).appearance;
  const QRectF card = cardRect();
  const NoticeFill colors = fill(state_.tier, appearance);
  const QColor base = lumaro::viewkit::toQColor(colors.base);
  const QPainterPath shape = lumaro::viewkit::continuousRoundedRect(card, kBubbleCornerRadius);

  for (const NoticeShadow& shadow : bubbleShadows(appearance)) {
    drawBubbleShadow(painter, card, shadow);
  }
  QLinearGradient gradient(card.left() + 0.53 * card.width(), card.top(),
                           card.left() + 0.47 * card.width(), card.bottom());
  gradient.setColorAt(0, base);
  gradient.setColorAt(1, lumaro::viewkit::toQColor(colors.deep));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawPath(shape);

  if (appearance == Appearance::dark) {
    // The rim: stroked inside the card's border.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14), 1));
    painter.drawPath(lumaro::viewkit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5),
                                                            kBubbleCornerRadius - 0.5));
  }
  if (state_.tail) {
    const lumaro::viewkit::Rect frame = tailFrame(state_.tail->edge, {card.width(), card.height()});
    const auto triangle = NoticeTailShape{state_.tail->edge}.path(
        {{frame.origin.x + card.left(), frame.origin.y + card.top()}, frame.size});
    QPainterPath tail(QPointF(triangle[0].x, triangle[0].y));
    tail.lineTo(triangle[1].x, triangle[1].y);
    tail.lineTo(triangle[2].x, triangle[2].y);
    tail.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(base);
    painter.drawPath(tail);
  }
}

}  // namespace kestrune
