#pragma once

// A text shown verbatim: plain text (never rich text), in the system font at a size and
// weight, in a colour resolved against the environment, on a limited number of lines with the
// rest cut off at the tail (or, where asked, out of the middle of the last line). Its lines are
// lineHeight apart and drawn by drawTextLine, which keeps their ascenders and descenders inside
// them. A click on its rectangle can call a callback; without one, clicks pass to the view beneath.
// Main thread only.

#include <QWidget>
#include <functional>
#include <string_view>

#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace lumaro::viewkit {

// Where a text too long for its lines loses what does not fit: at the end, or out of the middle
// so that its start and its end both show (a name, a file's location).
enum class Truncation { tail, middle };

class Text final : public QWidget {
 public:
  explicit Text(QWidget* parent = nullptr);
  Text(std::string_view text, FontSpec font, QWidget* parent = nullptr);

  void setText(std::string_view text);
  void setFontSpec(FontSpec font);
  void setColor(ColorSpec color);
  // 0: as many lines as the text needs.
  void setLineLimit(int lines);
  void setAlignment(Qt::Alignment alignment);
  void setTruncation(Truncation truncation);
  // A single click on the text's rectangle calls this; none lets clicks through.
  void setOnTap(std::function<void()> onTap);

  QString text() const { return text_; }
  const ColorSpec& color() const { return color_; }
  int lineLimit() const { return lineLimit_; }
  Truncation truncation() const { return truncation_; }
  // The lines as drawn at the current width, after cutting.
  QStringList displayedLines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return lineLimit_ != 1; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QStringList layoutLines(double width) const;
  // The height of `lines` lines, in whole pixels.
  int linesHeight(qsizetype lines) const;
  void changed();

  QString text_;
  FontSpec fontSpec_;
  ColorSpec color_ = ColorSpec::system(SystemColor::primary);
  int lineLimit_ = 1;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  Truncation truncation_ = Truncation::tail;
  std::function<void()> onTap_;
  bool pressed_ = false;
};

}  // namespace lumaro::viewkit
