#pragma once

// The statistics page's building blocks. Main thread only.
//
// `ProfileMetricCard`: one figure of the summary: the symbol on a faint tile of the tint, the
// caption above the figure and its unit, on a rounded card the width it is given and at least
// 88 high. The figure keeps to one line, shrinking to 70 % of its size before it is cut; the
// unit shows only when present and not empty. The platform's rounded design of the figure is
// not available here: the system font with digits of one width stands in.
//
// `StatisticsColumnsBox`: two panels side by side, `spacing` apart, in the widths of
// StatisticsColumnsLayout (the left one 42 % of the width less the spacing but never narrower
// than 360, the right one the rest); each at its own height from the top, the box as tall as the
// taller. With other than two items it places nothing.
//
// `StatisticsSummaryLayout`: the four summary cards in one row 12 apart while each gets at
// least 170, else in two equal columns 12 apart; each card centred in its row.

#include <QLayout>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace lumaro::viewkit {
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class MetricValueLine;

class ProfileMetricCard final : public QWidget {
 public:
  ProfileMetricCard(std::string systemImage, std::string title, std::string value,
                    std::optional<std::string> unit, lumaro::viewkit::ColorSpec tint,
                    QWidget* parent = nullptr);

  // Shows another figure with the same look.
  void setContent(const std::string& title, const std::string& value,
                  const std::optional<std::string>& unit);

  lumaro::viewkit::SymbolImage* symbol() const { return symbol_; }
  lumaro::viewkit::Text* caption() const { return caption_; }
  // The figure as drawn; its unit is absent while none shows.
  QString value() const;
  std::optional<QString> unit() const;
  // The figure's point size as drawn at the current width.
  double valueFontSize() const;

 private:
  lumaro::viewkit::SymbolImage* symbol_ = nullptr;
  lumaro::viewkit::Text* caption_ = nullptr;
  MetricValueLine* valueLine_ = nullptr;
};

// The items of the page's two layouts, in the order added; the layouts place them.
class StatisticsItemsLayout : public QLayout {
 public:
  ~StatisticsItemsLayout() override;

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override { return static_cast<int>(items_.size()); }
  // Narrower than their content, the layouts overflow rather than ask for more.
  QSize minimumSize() const override { return {0, 0}; }
  bool hasHeightForWidth() const override { return true; }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

 protected:
  explicit StatisticsItemsLayout(QWidget* parent);

  // The item's height at the width.
  static int itemHeight(const QLayoutItem* item, int width);

  std::vector<QLayoutItem*> items_;
};

// Lays out exactly two widgets; see above.
class StatisticsColumnsBox final : public StatisticsItemsLayout {
 public:
  explicit StatisticsColumnsBox(double spacing, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

 private:
  double columnSpacing_;
};

class StatisticsSummaryLayout final : public StatisticsItemsLayout {
 public:
  explicit StatisticsSummaryLayout(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

  // The columns at the width last laid out.
  int columns() const { return columns_; }

 private:
  // Each row's height with the cards at their width.
  std::vector<int> rowHeights(int columns, int cardWidth) const;

  int columns_ = 4;
};

}  // namespace kestrune
