#pragma once

// A vertical grid of flexible columns: the columns share the width equally, none narrower than
// its minimum, and the items fill the rows in order, one column after the other. An item takes
// the whole width and height of its cell unless the grid gives it an alignment; the rows keep
// their heights, with any height left over below them. Lengths are points. Main thread only.

#include <QGridLayout>
#include <vector>

class QWidget;

namespace lumaro::viewkit {

struct GridColumn {
  double minimum = 0;
};

class Grid {
 public:
  // Installs the grid as the layout of `host`.
  static Grid flexible(QWidget* host, std::vector<GridColumn> columns, double rowSpacing,
                       double columnSpacing = 0, Qt::Alignment alignment = Qt::Alignment());

  Grid& add(QWidget* widget);

  QGridLayout* layout() const { return layout_; }
  int columnCount() const { return columns_; }

 private:
  Grid(QGridLayout* layout, int columns, Qt::Alignment alignment)
      : layout_(layout), columns_(columns), alignment_(alignment) {}

  QGridLayout* layout_;
  int columns_;
  Qt::Alignment alignment_;
  int count_ = 0;
};

}  // namespace lumaro::viewkit
