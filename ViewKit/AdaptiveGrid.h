#pragma once

// A grid of adaptive columns: as many columns of at least the minimum width as fit the grid's
// width, `spacing` apart and sharing the width equally (never wider than the maximum, when one
// is set; the columns then keep to the leading edge), filled row by row in order; each row as
// high as its highest item, rows `spacing` apart. Its height follows its width. Lengths are
// points. Main thread only.

#include <QWidget>
#include <optional>
#include <vector>

namespace lumaro::viewkit {

class AdaptiveGrid final : public QWidget {
 public:
  AdaptiveGrid(double minimumColumnWidth, double spacing, QWidget* parent = nullptr);

  // Adds the item at the end, as a child of the grid.
  void add(QWidget* item);
  const std::vector<QWidget*>& items() const { return items_; }
  // The widest a column grows; unbounded by default.
  void setMaximumColumnWidth(double width);
  // The number of columns at a width.
  int columnCount(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // Three columns wide.
  QSize sizeHint() const override;
  // One column wide and one row high: the height at a given width comes from heightForWidth.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The height the items take at the width; places them when `place` is set.
  double arrange(int width, bool place) const;

  double minimumColumnWidth_;
  double spacing_;
  std::optional<double> maximumColumnWidth_;
  std::vector<QWidget*> items_;
};

}  // namespace lumaro::viewkit
