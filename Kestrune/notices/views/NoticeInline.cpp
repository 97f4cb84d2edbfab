#include "Kestrune/notices/views/NoticeInline.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Kestrune/notices/views/NoticeActionButton.h"
#include "Kestrune/notices/views/NoticePresenter.h"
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
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;

namespace {

constexpr double kInlineCornerRadius = 10;
constexpr double kInlineHorizontalPadding = 14;
constexpr double kInlineVerticalPadding = 11;
constexpr double kInlineIconSide = 16;
constexpr double kInlineSpacing = 9;
constexpr double kInlineSpacerMinimum = 8;
constexpr double kInlineTextSpacing = 2;

// The tier's accent in both appearances, resolved by the environment it is drawn in.
ColorSpec inlineAccent(NoticeTier tier) {
  return ColorSpec::dynamic({"noticeAccent", inlineNoticeColors(tier, Appearance::light).accent,
                             inlineNoticeColors(tier, Appearance::dark).accent});
}

}  // namespace

NoticeInline::NoticeInline(NoticeTier tier, std::string title, std::optional<std::string> text,
                           std::optional<NoticeAction> action, const TextLookup& texts,
                           QWidget* parent)
    : QWidget(parent), tier_(tier) {
  using lumaro::viewkit::Text;
  const ColorSpec accent = inlineAccent(tier);
  icon_ = new lumaro::viewkit::SymbolImage(inlineNoticeSymbol(tier), {16, FontWeight::regular},
                                           accent, this);
  icon_->setObjectName("notice.icon");
  lumaro::viewkit::setAccessibilityHidden(icon_, true);
  title_ = new Text(title, {13, FontWeight::semibold}, this);
  title_->setObjectName("notice.title");
  title_->setLineLimit(0);
  if (shownText(text)) {
    detail_ = new Text(*text, {12, FontWeight::regular}, this);
    detail_->setObjectName("notice.text");
    detail_->setColor(ColorSpec::system(SystemColor::secondary));
    detail_->setLineLimit(0);
  }
  if (action) {
    action_ = makeNoticeActionButton(*action, accent, Insets{2, 0, 2, 0}, this);
    action_->setAction([this] { actionPressed_.emit(); });
  }
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  lumaro::viewkit::setAccessibilityLabel(
      this, noticeAccessibilityText(tier, title, text, std::nullopt, texts));
}

int NoticeInline::heightForWidth(int width) const {
  return static_cast<int>(arrange(width, false));
}

QSize NoticeInline::sizeHint() const {
  constexpr int kPreferredWidth = 420;
  return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

void NoticeInline::resizeEvent(QResizeEvent*) {
  arrange(width(), true);
}

double NoticeInline::arrange(int width, bool place) const {
  // The row: icon, the texts, a spacer of at least 8 and the button, 9 apart, inside 14 on each
  // side and 11 above and below; everything aligned at the top.
  const double left = kInlineHorizontalPadding;
  const double top = kInlineVerticalPadding;
  const double textLeft = left + kInlineIconSide + kInlineSpacing;
  double textRight = width - kInlineHorizontalPadding - kInlineSpacerMinimum - kInlineSpacing;
  double contentHeight = kInlineIconSide + 1;
  if (action_) {
    const QSize button = action_->sizeHint();
    const double buttonLeft = width - kInlineHorizontalPadding - button.width();
    textRight = buttonLeft - kInlineSpacing - kInlineSpacerMinimum - kInlineSpacing;
    contentHeight = std::max(contentHeight, 1.0 + button.height());
    if (place) {
      action_->setGeometry(static_cast<int>(buttonLeft), static_cast<int>(top + 1), button.width(),
                           button.height());
    }
  }
  const int textWidth = std::max(0, static_cast<int>(textRight - textLeft));
  const int titleHeight = title_->heightForWidth(textWidth);
  double textsHeight = titleHeight;
  if (place) {
    icon_->setGeometry(static_cast<int>(left), static_cast<int>(top + 1),
                       static_cast<int>(kInlineIconSide), static_cast<int>(kInlineIconSide));
    title_->setGeometry(static_cast<int>(textLeft), static_cast<int>(top), textWidth, titleHeight);
  }
  if (detail_) {
    const int detailHeight = detail_->heightForWidth(textWidth);
    if (place) {
      detail_->setGeometry(static_cast<int>(textLeft),
                           static_cast<int>(top + textsHeight + kInlineTextSpacing), textWidth,
                           detailHeight);
    }
    textsHeight += kInlineTextSpacing + detailHeight;
  }
  return std::ceil(top + std::max(contentHeight, textsHeight) + kInlineVerticalPadding);
}

void NoticeInline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const InlineNoticeColors colors =
      inlineNoticeColors(tier_, lumaro::viewkit::environment(this).appearance);
  const QRectF card(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(lumaro::viewkit::toQColor(colors.surface));
  painter.drawPath(lumaro::viewkit::continuousRoundedRect(card, kInlineCornerRadius));
  // The border, inside the card's edge.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(lumaro::viewkit::toQColor(colors.border), 1));
  painter.drawPath(lumaro::viewkit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5),
                                                          kInlineCornerRadius - 0.5));
}

}  // namespace kestrune
