#include "ViewKit/ScrollView.h"

#include <QScrollBar>

namespace lumaro::viewkit {

namespace {

// The platform's scroll indicator: a slim rounded knob along the trailing edge, mid-grey so that
// it reads on light and dark pages alike, with no arrows and no track.
constexpr const char* kIndicatorStyle =
    "QScrollBar:vertical { background: transparent; width: 11px; margin: 6px 3px 6px 1px; }"
    "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 130); border-radius: 3px;"
    " min-height: 28px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }";
// The same knob along the bottom edge of a horizontal view.
constexpr const char* kHorizontalIndicatorStyle =
    "QScrollBar:horizontal { background: transparent; height: 11px; margin: 1px 6px 3px 6px; }"
    "QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 130); border-radius: 3px;"
    " min-width: 28px; }"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; border: none; }"
    "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal"
    " { background: transparent; }";

}  // namespace

ScrollView::ScrollView(QWidget* parent) : ScrollView(ScrollAxis::vertical, parent) {}

ScrollView::ScrollView(ScrollAxis axis, QWidget* parent) : QScrollArea(parent), axis_(axis) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setAlignment(Qt::AlignTop | Qt::AlignLeft);
  const bool vertical = axis_ == ScrollAxis::vertical;
  setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  indicator()->setStyleSheet(vertical ? kIndicatorStyle : kHorizontalIndicatorStyle);
  if (!vertical) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The views beneath show through: the view paints no background of its own.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
}

void ScrollView::setContent(QWidget* content) {
  setWidget(content);
  // Set after setWidget, which would fill the content's background.
  content->setAutoFillBackground(false);
}

void ScrollView::setShowsIndicators(bool shows) {
  showsIndicators_ = shows;
  const Qt::ScrollBarPolicy policy = shows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  if (axis_ == ScrollAxis::vertical) {
    setVerticalScrollBarPolicy(policy);
  } else {
    setHorizontalScrollBarPolicy(policy);
  }
}

QScrollBar* ScrollView::indicator() const {
  return axis_ == ScrollAxis::vertical ? verticalScrollBar() : horizontalScrollBar();
}

QSize ScrollView::sizeHint() const {
  QSize hint = QScrollArea::sizeHint();
  if (axis_ == ScrollAxis::horizontal) {
    hint.setHeight(widget() != nullptr ? widget()->sizeHint().height() : 0);
  }
  return hint;
}

QSize ScrollView::minimumSizeHint() const {
  if (axis_ == ScrollAxis::horizontal) {
    return {0, widget() != nullptr ? widget()->sizeHint().height() : 0};
  }
  return QScrollArea::minimumSizeHint();
}

}  // namespace lumaro::viewkit
