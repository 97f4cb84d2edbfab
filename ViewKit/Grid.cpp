#include "ViewKit/Grid.h"

#include <algorithm>

#include "ViewKit/Layout.h"

namespace lumaro::viewkit {

Grid Grid::flexible(QWidget* host, std::vector<GridColumn> columns, double rowSpacing,
                    double columnSpacing, Qt::Alignment alignment) {
  auto* layout = new QGridLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setVerticalSpacing(points(rowSpacing));
  layout->setHorizontalSpacing(points(columnSpacing));
  const int count = std::max<int>(1, static_cast<int>(columns.size()));
  for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
    layout->setColumnStretch(column, 1);
    layout->setColumnMinimumWidth(column, points(columns[column].minimum));
  }
  return Grid(layout, count, alignment);
}

Grid& Grid::add(QWidget* widget) {
  const int row = count_ / columns_;
  layout_->addWidget(widget, row, count_ % columns_, alignment_);
  ++count_;
  // The rows keep their heights; the height left over lies below the last one.
  layout_->setRowStretch(row, 0);
  layout_->setRowStretch(row + 1, 1);
  return *this;
}

}  // namespace lumaro::viewkit
