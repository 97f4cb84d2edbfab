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
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(lineLimit_ != 1);
  setSizePolicy(policy);
  changed();
}

void Text::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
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
  if (lineLimit_ == 1) {
    return {metrics.elidedText(text_, Qt::ElideRight, width)};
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
      // The last allowed line takes the rest of the text, cut at the tail.
      const QString rest = text_.mid(line.textStart()).simplified();
      lines.push_back(metrics.elidedText(rest, Qt::ElideRight, width));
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

QSize Text::sizeHint() const {
  const QFontMetricsF metrics(font());
  const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_)));
  const int height = static_cast<int>(lineHeight(font()));
  return {width, height};
}

QSize Text::minimumSizeHint() const {
  const QFontMetricsF metrics(font());
  return {0, static_cast<int>(lineHeight(font()))};
}

int Text::heightForWidth(int width) const {
  const QFontMetricsF metrics(font());
  const auto lines = layoutLines(width);
  return static_cast<int>(std::ceil(lineHeight(font()) * static_cast<double>(lines.size())));
}

void Text::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(resolveColor(this, color_));
  painter.setFont(font());
  const QFontMetricsF metrics(font());
  const QStringList lines = layoutLines(width());
  const double total = lineHeight(font()) * static_cast<double>(lines.size());
  double y = 0;
  if (alignment_ & Qt::AlignVCenter) {
    y = (height() - total) / 2;
  } else if (alignment_ & Qt::AlignBottom) {
    y = height() - total;
  }
  for (const QString& line : lines) {
    const QRectF rect(0, y, width(), lineHeight(font()));
    painter.drawText(
        rect, static_cast<int>((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), line);
    y += lineHeight(font());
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
