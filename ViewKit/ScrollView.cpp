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

}  // namespace

ScrollView::ScrollView(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setAlignment(Qt::AlignTop | Qt::AlignLeft);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setStyleSheet(kIndicatorStyle);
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
  setVerticalScrollBarPolicy(shows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

}  // namespace lumaro::viewkit
