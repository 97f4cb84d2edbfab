#include "ViewKit/AdaptiveGrid.h"

#include <algorithm>
#include <cmath>

namespace lumaro::viewkit {

AdaptiveGrid::AdaptiveGrid(double minimumColumnWidth, double spacing, QWidget* parent)
    : QWidget(parent), minimumColumnWidth_(minimumColumnWidth), spacing_(spacing) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void AdaptiveGrid::add(QWidget* item) {
  item->setParent(this);
  items_.push_back(item);
  updateGeometry();
}

void AdaptiveGrid::setMaximumColumnWidth(double width) {
  maximumColumnWidth_ = width;
  updateGeometry();
  arrange(this->width(), true);
}

int AdaptiveGrid::columnCount(int width) const {
  return std::max(
      1, static_cast<int>(std::floor((width + spacing_) / (minimumColumnWidth_ + spacing_))));
}

int AdaptiveGrid::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(arrange(width, false)));
}

QSize AdaptiveGrid::sizeHint() const {
  const int width = static_cast<int>(std::ceil(minimumColumnWidth_ * 3 + spacing_ * 2));
  return {width, heightForWidth(width)};
}

QSize AdaptiveGrid::minimumSizeHint() const {
  int height = 0;
  for (const QWidget* item : items_) {
    height = std::max(height, item->sizeHint().height());
  }
  return {static_cast<int>(std::ceil(minimumColumnWidth_)), height};
}

void AdaptiveGrid::resizeEvent(QResizeEvent*) {
  arrange(width(), true);
}

double AdaptiveGrid::arrange(int width, bool place) const {
  const int columns = columnCount(width);
  double columnWidth = (width - spacing_ * (columns - 1)) / columns;
  if (maximumColumnWidth_) {
    columnWidth = std::min(columnWidth, *maximumColumnWidth_);
  }
  double y = 0;
  for (std::size_t start = 0; start < items_.size(); start += columns) {
    const std::size_t end = std::min(items_.size(), start + columns);
    int rowHeight = 0;
    for (std::size_t i = start; i < end; ++i) {
      rowHeight = std::max(rowHeight, items_[i]->sizeHint().height());
    }
    if (place) {
      for (std::size_t i = start; i < end; ++i) {
        const double x = static_cast<double>(i - start) * (columnWidth + spacing_);
        items_[i]->setGeometry(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)),
                               static_cast<int>(std::round(columnWidth)), rowHeight);
      }
    }
    y += rowHeight + (end < items_.size() ? spacing_ : 0);
  }
  return y;
}

}  // namespace lumaro::viewkit
