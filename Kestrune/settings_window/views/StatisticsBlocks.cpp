#include "Kestrune/settings_window/views/StatisticsBlocks.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Kestrune/settings_window/SettingsDiagnosticSnapshot.h"
#include "Kestrune/settings_window/views/StatisticsPagePresenter.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

constexpr double kCardPadding = 12;
constexpr double kCardMinimumHeight = 88;
constexpr double kCardRadius = 10;
constexpr double kIconSide = 42;
constexpr double kValueSize = 22;
constexpr double kValueMinimumScale = 0.7;
constexpr double kUnitGap = 5;
const FontSpec kUnitFont{12, FontWeight::medium};

QString qText(const std::string& text) {
  return QString::fromStdString(text);
}

QFont valueFont(double size) {
  return systemFont(monospacedDigits({size, FontWeight::semibold}));
}

}  // namespace

// The figure and its unit on one baseline: the figure shrinks to fit the width down to 70 % of
// its size (its letters drawn a little tighter as it does), then is cut at the tail.
class MetricValueLine final : public QWidget {
 public:
  MetricValueLine(ColorSpec tint, QWidget* parent) : QWidget(parent), tint_(tint) {
    setFixedHeight(static_cast<int>(lineHeight(valueFont(kValueSize))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  void setContent(QString value, std::optional<QString> unit) {
    value_ = std::move(value);
    unit_ = std::move(unit);
    updateGeometry();
    update();
  }
  const QString& value() const { return value_; }
  const std::optional<QString>& unit() const { return unit_; }

  double fontSize() const {
    const double natural = QFontMetricsF(valueFont(kValueSize)).horizontalAdvance(value_);
    const double room = width() - unitWidth();
    if (natural <= room || natural <= 0) {
      return kValueSize;
    }
    return kValueSize * std::max(kValueMinimumScale, room / natural);
  }

  QSize sizeHint() const override {
    const double natural = QFontMetricsF(valueFont(kValueSize)).horizontalAdvance(value_);
    return {static_cast<int>(std::ceil(natural + unitWidth())), height()};
  }
  QSize minimumSizeHint() const override { return {0, height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = fontSize();
    QFont font = valueFont(size);
    if (size < kValueSize) {
      font.setLetterSpacing(QFont::PercentageSpacing, 97);
    }
    const double baseline =
        baselineInLine(systemFont(monospacedDigits({kValueSize, FontWeight::semibold})));
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(value_, Qt::ElideRight, width() - unitWidth());
    painter.setFont(font);
    painter.setPen(resolveColor(this, ColorSpec::system(SystemColor::primary)));
    painter.drawText(QPointF(0, baseline), shown);
    if (unit_) {
      painter.setFont(systemFont(kUnitFont));
      painter.setPen(resolveColor(this, tint_));
      painter.drawText(QPointF(metrics.horizontalAdvance(shown) + kUnitGap, baseline), *unit_);
    }
  }

 private:
  double unitWidth() const {
    return unit_ ? QFontMetricsF(systemFont(kUnitFont)).horizontalAdvance(*unit_) + kUnitGap : 0;
  }

  ColorSpec tint_;
  QString value_;
  std::optional<QString> unit_;
};

// ---- ProfileMetricCard ----

ProfileMetricCard::ProfileMetricCard(std::string systemImage, std::string title, std::string value,
                                     std::optional<std::string> unit, ColorSpec tint,
                                     QWidget* parent)
    : QWidget(parent) {
  auto* card = new Surface(this);
  SurfaceStyle cardStyle;
  cardStyle.cornerRadius = kCardRadius;
  cardStyle.fills = {ColorSpec::system(SystemColor::primary, 0.045)};
  cardStyle.border = ColorSpec::system(SystemColor::secondary, 0.18);
  card->setSurfaceStyle(cardStyle);
  Stack::vertical(this, 0, {}).add(card);

  auto* tile = new Surface(card);
  SurfaceStyle tileStyle;
  tileStyle.cornerRadius = kCardRadius;
  tileStyle.fills = {tint.withOpacity(0.1)};
  tile->setSurfaceStyle(tileStyle);
  setFixedFrame(tile, kIconSide, kIconSide);
  symbol_ = new SymbolImage(systemImage, {20, FontWeight::semibold}, tint, tile);
  Stack::vertical(tile, 0, Qt::AlignCenter).add(symbol_);

  auto* texts = new QWidget(card);
  caption_ = new Text(std::string_view{}, {12, FontWeight::regular}, texts);
  caption_->setColor(ColorSpec::system(SystemColor::secondary));
  caption_->setObjectName("statistics.card.caption");
  valueLine_ = new MetricValueLine(tint, texts);
  valueLine_->setObjectName("statistics.card.value");
  Stack::vertical(texts, 4, Qt::Alignment()).add(caption_).add(valueLine_);

  Stack::horizontal(card, 10, Qt::AlignVCenter, Insets::all(kCardPadding)).add(tile).add(texts, 1);
  card->setMinimumHeight(points(kCardMinimumHeight));
  setContent(title, value, unit);
}

void ProfileMetricCard::setContent(const std::string& title, const std::string& value,
                                   const std::optional<std::string>& unit) {
  caption_->setText(title);
  const bool showsUnit = unit && !unit->empty();
  valueLine_->setContent(qText(value), showsUnit ? std::optional(qText(*unit)) : std::nullopt);
}

QString ProfileMetricCard::value() const {
  return valueLine_->value();
}

std::optional<QString> ProfileMetricCard::unit() const {
  return valueLine_->unit();
}

double ProfileMetricCard::valueFontSize() const {
  return valueLine_->fontSize();
}

// ---- The layouts ----

StatisticsItemsLayout::StatisticsItemsLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
}

StatisticsItemsLayout::~StatisticsItemsLayout() {
  for (QLayoutItem* item : items_) {
    delete item;
  }
}

void StatisticsItemsLayout::addItem(QLayoutItem* item) {
  items_.push_back(item);
}

QLayoutItem* StatisticsItemsLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* StatisticsItemsLayout::takeAt(int index) {
  if (index < 0 || index >= count()) {
    return nullptr;
  }
  QLayoutItem* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  return item;
}

int StatisticsItemsLayout::itemHeight(const QLayoutItem* item, int width) {
  return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

StatisticsColumnsBox::StatisticsColumnsBox(double spacing, QWidget* parent)
    : StatisticsItemsLayout(parent), columnSpacing_(spacing) {}

int StatisticsColumnsBox::heightForWidth(int width) const {
  if (items_.size() != 2) {
    return 0;
  }
  const auto widths = StatisticsColumnsLayout{columnSpacing_}.columns(width);
  return std::max(itemHeight(items_[0], static_cast<int>(std::round(widths.first))),
                  itemHeight(items_[1], static_cast<int>(std::round(widths.second))));
}

QSize StatisticsColumnsBox::sizeHint() const {
  constexpr int kWidth = 1000;
  return {kWidth, heightForWidth(kWidth)};
}

void StatisticsColumnsBox::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  if (items_.size() != 2) {
    return;
  }
  const auto widths = StatisticsColumnsLayout{columnSpacing_}.columns(rect.width());
  const auto place = [&](QLayoutItem* item, double x, double width) {
    const int left = rect.x() + static_cast<int>(std::round(x));
    const int right = rect.x() + static_cast<int>(std::round(x + width));
    item->setGeometry(QRect(left, rect.y(), right - left, itemHeight(item, right - left)));
  };
  place(items_[0], 0, widths.first);
  place(items_[1], widths.first + columnSpacing_, widths.second);
}

StatisticsSummaryLayout::StatisticsSummaryLayout(QWidget* parent) : StatisticsItemsLayout(parent) {}

namespace {

int cardWidthFor(int width, int columns) {
  return static_cast<int>(
      std::floor((width - (columns - 1) * kStatisticsSummarySpacing) / columns));
}

}  // namespace

std::vector<int> StatisticsSummaryLayout::rowHeights(int columns, int cardWidth) const {
  std::vector<int> heights;
  for (std::size_t index = 0; index < items_.size(); ++index) {
    if (index % static_cast<std::size_t>(columns) == 0) {
      heights.push_back(0);
    }
    heights.back() = std::max(heights.back(), itemHeight(items_[index], cardWidth));
  }
  return heights;
}

int StatisticsSummaryLayout::heightForWidth(int width) const {
  const int columns = statisticsSummaryColumns(width);
  const auto heights = rowHeights(columns, cardWidthFor(width, columns));
  int total = 0;
  for (std::size_t row = 0; row < heights.size(); ++row) {
    total += heights[row] + (row > 0 ? points(kStatisticsSummarySpacing) : 0);
  }
  return total;
}

QSize StatisticsSummaryLayout::sizeHint() const {
  constexpr int kWidth = 1000;
  return {kWidth, heightForWidth(kWidth)};
}

void StatisticsSummaryLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  columns_ = statisticsSummaryColumns(rect.width());
  const int cardWidth = cardWidthFor(rect.width(), columns_);
  const auto heights = rowHeights(columns_, cardWidth);
  // What the floor of the cards' width leaves over, split round the row so the cards stay
  // centred.
  const int used = cardWidth * columns_ + points(kStatisticsSummarySpacing) * (columns_ - 1);
  const int inset = std::max(0, rect.width() - used) / 2;
  int y = rect.y();
  for (std::size_t index = 0; index < items_.size(); ++index) {
    const std::size_t row = index / static_cast<std::size_t>(columns_);
    const int column = static_cast<int>(index % static_cast<std::size_t>(columns_));
    if (column == 0 && row > 0) {
      y += heights[row - 1] + points(kStatisticsSummarySpacing);
    }
    const int height = itemHeight(items_[index], cardWidth);
    const int x = rect.x() + inset + column * (cardWidth + points(kStatisticsSummarySpacing));
    items_[index]->setGeometry(QRect(x, y + (heights[row] - height) / 2, cardWidth, height));
  }
}

}  // namespace kestrune
