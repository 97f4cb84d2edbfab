#include "ViewKit/ScrollView.h"

namespace lumaro::viewkit {

ScrollView::ScrollView(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setAlignment(Qt::AlignTop | Qt::AlignLeft);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
