#include "ViewKit/Text.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "ViewKit/Style.h"

namespace lumaro::viewkit {

Text::Text(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFont(systemFont(fontSpec_));
}

Text::Text(std::string_view text, FontSpec font, QWidget* parent) : Text(parent) {
  setFontSpec(font);
  setText(text);
}

void Text::setText(std::string_view text) {
  const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (value == text_) {
    return;
  }
  text_ = value;
  changed();
}

void Text::setFontSpec(FontSpec font) {
  if (font == fontSpec_ && !text_.isNull()) {
    return;
  }
  fontSpec_ = font;
  setFont(systemFont(font));
  changed();
}

void Text::setColor(ColorSpec color) {
  color_ = color;
  update();
}

void Text::setLineLimit(int lines) {
  lineLimit_ = std::max(0, lines);
  // One line is as high as its line box; more may grow to their height for the width, which a
  // box layout caps at the size hint's single line under a fixed policy.
  QSizePolicy policy = sizePolicy();
  policy.setVerticalPolicy(lineLimit_ == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  policy.setHeightForWidth(lineLimit_ != 1);
  setSizePolicy(policy);
  changed();
}

void Text::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void Text::setTruncation(Truncation truncation) {
  truncation_ = truncation;
  update();
}

void Text::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setAttribute(Qt::WA_TransparentForMouseEvents, !onTap_);
}

void Text::changed() {
  updateGeometry();
  update();
}

QStringList Text::layoutLines(double width) const {
  const QFontMetricsF metrics(font());
  const Qt::TextElideMode elision =
      truncation_ == Truncation::middle ? Qt::ElideMiddle : Qt::ElideRight;
  if (lineLimit_ == 1) {
    return {metrics.elidedText(text_, elision, width)};
  }
  QTextLayout layout(text_, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    line.setLineWidth(width);
    if (lineLimit_ > 0 && lines.size() == lineLimit_ - 1) {
      // The last allowed line takes the rest of the text, cut as asked.
      const QString rest = text_.mid(line.textStart()).simplified();
      lines.push_back(metrics.elidedText(rest, elision, width));
      break;
    }
    lines.push_back(text_.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  if (lines.isEmpty()) {
    lines.push_back(QString());
  }
  return lines;
}

QStringList Text::displayedLines() const {
  return layoutLines(width());
}

int Text::linesHeight(qsizetype lines) const {
  return static_cast<int>(std::ceil(lineHeight(font()) * static_cast<double>(lines)));
}

QSize Text::sizeHint() const {
  const QFontMetricsF metrics(font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), linesHeight(1)};
}

QSize Text::minimumSizeHint() const {
  return {0, linesHeight(1)};
}

int Text::heightForWidth(int width) const {
  return linesHeight(layoutLines(width).size());
}

void Text::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(resolveColor(this, color_));
  painter.setFont(font());
  const QStringList lines = layoutLines(width());
  const double line = lineHeight(font());
  const double total = line * static_cast<double>(lines.size());
  double top = 0;
  if (alignment_ & Qt::AlignVCenter) {
    top = (height() - total) / 2;
  } else if (alignment_ & Qt::AlignBottom) {
    top = height() - total;
  }
  for (const QString& text : lines) {
    drawTextLine(painter, QRectF(0, top, width(), line),
                 (alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignTop, text);
    top += line;
  }
}

void Text::mousePressEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton) {
    pressed_ = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void Text::mouseReleaseEvent(QMouseEvent* event) {
  if (pressed_ && event->button() == Qt::LeftButton) {
    pressed_ = false;
    if (rect().contains(event->position().toPoint()) && onTap_) {
      auto onTap = onTap_;
      onTap();
    }
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace lumaro::viewkit
