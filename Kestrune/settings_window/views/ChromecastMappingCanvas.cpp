#include "Kestrune/settings_window/views/ChromecastMappingCanvas.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;
using CastCanvas = ChromecastMappingCanvasMetrics;

namespace {

SurfaceStyle slotStyle(double radius, ColorSpec fill, std::optional<ColorSpec> border = {},
                       double borderWidth = 0) {
  SurfaceStyle style;
  style.cornerRadius = radius;
  style.fills = {fill};
  style.border = border;
  style.borderWidth = borderWidth;
  return style;
}

// A card's rounded rectangle: its fills and border over the theme's card shadow.
SurfaceStyle shadowedStyle(double radius, std::vector<ColorSpec> fills, ColorSpec border,
                           double borderWidth, double shadowRadius) {
  SurfaceStyle style = slotStyle(radius, {}, border, borderWidth);
  style.fills = std::move(fills);
  style.shadowColor = ColorSpec::dynamic(K4T4TTheme::cardShadow);
  style.shadowRadius = shadowRadius;
  style.shadowOffset = {0, CastCanvas::cardShadowOffset};
  return style;
}

SurfaceStyle cardStyle(const ChromecastCardLook& look) {
  return shadowedStyle(CastCanvas::cardRadius, look.fills, look.border, look.borderWidth,
                       look.shadowRadius);
}

SurfaceStyle voiceCardStyle(const ChromecastVoiceBannerLook& look) {
  return shadowedStyle(CastCanvas::voiceCardRadius, {look.cardFill}, look.border, look.borderWidth,
                       look.shadowRadius);
}

// The 5 × 5 dot of a configured slot, in the accent at 0.75.
class SlotDot final : public QWidget {
 public:
  explicit SlotDot(QWidget* parent) : QWidget(parent) {
    setFixedFrame(this, CastCanvas::dotSize, CastCanvas::dotSize);
    setAccessibilityHidden(this, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolveColor(this, ColorSpec::dynamic(K4T4TTheme::accent, 0.75)));
    painter.drawEllipse(QRectF(rect()));
  }
};

// Tells a surface that follows no pointer of its own that the pointer entered or left.
void sendHover(QWidget* widget, bool entered) {
  QEvent event(entered ? QEvent::Enter : QEvent::Leave);
  QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

// ---- A trigger row ----

ChromecastTriggerRow::ChromecastTriggerRow(ChromecastControlCard& card, std::string trigger,
                                           QWidget* parent)
    : Surface(parent),
      trigger_(std::move(trigger)),
      title_(new Text("", {12}, this)),
      dot_(new SlotDot(this)),
      summary_(new Text("", {12}, this)) {
  setObjectName(QStringLiteral("row.%1").arg(toQString(trigger_)));
  setHoverDuration(kChromecastRowHoverDuration);
  title_->setColor(ColorSpec::system(SystemColor::secondary));
  title_->setLineLimit(1);
  summary_->setLineLimit(1);
  // The summary keeps its dot beside it and gives way (cut off at its end) before the title.
  summary_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  title_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  auto row = Stack::horizontal(
      this, CastCanvas::rowContentSpacing, Qt::AlignVCenter,
      Insets::symmetric(CastCanvas::rowHorizontalPadding, CastCanvas::rowVerticalPadding));
  auto value = Stack::horizontal(nullptr, CastCanvas::dotSpacing, Qt::AlignVCenter);
  value.add(dot_).add(summary_);
  row.add(title_).spacer(CastCanvas::rowMinimumGap).add(value);
  setOnHoverChange([&card, this](bool hovered) { card.rowHoverChanged(trigger_, hovered); });
  setOnTap([&card, this] { card.rowClicked(trigger_); });
}

void ChromecastTriggerRow::refresh(const std::string& title,
                                   const ChromecastMappingSlotSummary& summary, bool highlighted) {
  look_ = chromecastTriggerRowLook(summary.isConfigured, highlighted);
  const ChromecastTriggerRowLook plain = chromecastTriggerRowLook(summary.isConfigured, false);
  const ChromecastTriggerRowLook hovered = chromecastTriggerRowLook(summary.isConfigured, true);
  setSurfaceStyle(slotStyle(CastCanvas::rowRadius, plain.fill));
  setHoverStyle(slotStyle(CastCanvas::rowRadius, hovered.fill));
  title_->setText(title);
  dot_->setVisible(look_.showsDot);
  summary_->setText(summary.text);
  summary_->setColor(look_.summaryColor);
  summary_->setFontSpec({12, look_.summaryWeight});
  setPlainToolTip(this, summary.text);
  setAccessibilityLabel(this, title + ", " + summary.detail.value_or(summary.text));
}

// ---- A card ----

ChromecastControlCard::ChromecastControlCard(std::string controlID, ChromecastMappingCanvas& canvas,
                                             QWidget* parent)
    : Surface(parent),
      id_(std::move(controlID)),
      canvas_(canvas),
      title_(new Text("", {13.5, FontWeight::semibold}, this)),
      pill_(new Surface(this)),
      pillText_(new Text("", {12}, pill_)) {
  setObjectName(QStringLiteral("chromecastCard.%1").arg(toQString(id_)));
  setHoverDuration(kChromecastCardHoverDuration);
  title_->setObjectName("title");
  title_->setLineLimit(1);
  title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  title_->setOnTap([this] { select(); });

  pill_->setObjectName("holdPill");
  pill_->setHoverDuration(kChromecastPillHoverDuration);
  pill_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  pillText_->setLineLimit(1);
  Stack::horizontal(
      pill_, 0, Qt::AlignVCenter,
      Insets::symmetric(CastCanvas::pillHorizontalPadding, CastCanvas::pillVerticalPadding))
      .add(pillText_);
  pill_->setOnHoverChange([this](bool) { refreshPill(); });
  pill_->setOnTap([this] { holdPillClicked(); });

  auto content = Stack::vertical(this, CastCanvas::cardSpacing, Qt::Alignment(),
                                 Insets::all(CastCanvas::cardPadding));
  auto header = Stack::horizontal(nullptr, CastCanvas::cardHeaderSpacing, Qt::AlignVCenter);
  header.add(title_, 1).add(pill_);
  content.add(header);
  auto rows = Stack::vertical(nullptr, CastCanvas::cardRowSpacing, Qt::Alignment());
  for (std::string_view trigger : kChromecastCanvasTriggers) {
    auto* row = new ChromecastTriggerRow(*this, std::string(trigger), this);
    rows_.push_back(row);
    rows.add(row);
  }
  content.add(rows);
  setOnTap([this] { select(); });
  setOnHoverChange([this](bool) { refresh(); });
  refresh();
}

ChromecastTriggerRow* ChromecastControlCard::row(std::string_view trigger) const {
  const auto found = std::ranges::find_if(
      rows_, [trigger](const ChromecastTriggerRow* row) { return row->trigger() == trigger; });
  return found == rows_.end() ? nullptr : *found;
}

void ChromecastControlCard::refresh() {
  const ChromecastMappingCanvasInputs& inputs = canvas_.inputs();
  const ChromecastMappingCanvasSource& source = canvas_.source();
  const bool selected = inputs.selectedControlID.get && inputs.selectedControlID.get() == id_;
  const bool active = inputs.activeControlIDs.contains(id_);
  reserved_ = inputs.systemReservedControlIDs.contains(id_);
  look_ = chromecastCardLook(selected, active, isHovered(), reserved_);
  setSurfaceStyle(cardStyle(chromecastCardLook(selected, active, false, reserved_)));
  setHoverStyle(cardStyle(chromecastCardLook(selected, active, true, reserved_)));
  setContentOpacity(look_.opacity);
  setAttribute(Qt::WA_TransparentForMouseEvents, !look_.takesClicks);

  const std::string title = source.buttonTitle(id_);
  title_->setText(title);
  title_->setColor(look_.titleColor);
  setAccessibilitySelected(title_, selected);
  setAccessibilityLabel(this, title);

  hold_ = source.holdSummary(id_);
  refreshPill();
  for (ChromecastTriggerRow* row : rows_) {
    const std::string& trigger = row->trigger();
    row->refresh(source.triggerTitle(trigger), source.actionSummary(id_, trigger),
                 hoveredTrigger_ == trigger);
  }
}

void ChromecastControlCard::refreshPill() {
  const auto styleOf = [](const ChromecastHoldPillLook& look) {
    return slotStyle(CastCanvas::pillRadius, look.fill, look.border, look.borderWidth);
  };
  pillLook_ = chromecastHoldPillLook(hold_.isConfigured, pill_->isHovered());
  pill_->setSurfaceStyle(styleOf(chromecastHoldPillLook(hold_.isConfigured, false)));
  pill_->setHoverStyle(styleOf(chromecastHoldPillLook(hold_.isConfigured, true)));
  pillText_->setText(hold_.text);
  pillText_->setFontSpec({12, pillLook_.weight});
  pillText_->setColor(pillLook_.textColor);
  const std::string help = chromecastHoldPillHelp(hold_);
  setPlainToolTip(pill_, help);
  setAccessibilityLabel(pill_, help);
}

void ChromecastControlCard::rowHoverChanged(std::string_view trigger, bool entered) {
  hoveredTrigger_ = chromecastHoveredTriggerAfter(hoveredTrigger_, trigger, entered);
  refresh();
}

template <class Request>
void ChromecastControlCard::selectThen(Request request) {
  // A reserved card ignores every click, on itself and on its parts alike.
  if (reserved_) {
    return;
  }
  const std::string id = id_;
  if (const auto& selection = canvas_.inputs().selectedControlID; selection.set) {
    selection.set(id);
  }
  request();
  canvas_.refresh();
}

void ChromecastControlCard::select() {
  selectThen([] {});
}

void ChromecastControlCard::rowClicked(const std::string& trigger) {
  selectThen([this, &trigger] { canvas_.editRequested().emit(id_, trigger); });
}

void ChromecastControlCard::holdPillClicked() {
  selectThen([this] { canvas_.holdEditRequested().emit(id_); });
}

// ---- The voice banner ----

ChromecastVoiceBanner::ChromecastVoiceBanner(
    ChromecastMappingCanvas& canvas, const RemoteCatalogPhoto::BundleResolver& resolveBundle,
    const TextLookup& preferredLanguageTexts)
    : Surface(&canvas),
      canvas_(canvas),
      photo_(new ChromecastConnectionPhoto(resolveBundle, preferredLanguageTexts, this)),
      voiceCard_(new Surface(this)),
      tile_(new Surface(voiceCard_)),
      icon_(new SymbolImage("mic.fill", {19, FontWeight::semibold},
                            ColorSpec::dynamic(K4T4TTheme::accent), tile_)),
      title_(new Text("", {14, FontWeight::semibold}, voiceCard_)),
      badge_(new Button(ButtonStyle::plain, voiceCard_)),
      badgeText_(new Text("", {12, FontWeight::semibold}, badge_)),
      detail_(new Text("", {12}, voiceCard_)),
      chevron_(new SymbolImage("chevron.right", {12, FontWeight::semibold},
                               ColorSpec::system(SystemColor::secondary), voiceCard_)) {
  setObjectName("chromecastVoiceBanner");
  SurfaceStyle plate;
  plate.cornerRadius = CastCanvas::bannerRadius;
  plate.fills = {chromecastBannerPlateFill()};
  plate.border = ColorSpec::dynamic(K4T4TTheme::hairlineBorder);
  plate.borderWidth = 1;
  setSurfaceStyle(plate);
  // The plate keeps its look; its hover only drives the voice card's.
  setHoverStyle(plate);
  setHoverDuration(kChromecastBannerHoverDuration);
  setAccessibilityHidden(photo_, true);

  // The voice card follows the banner's pointer, not its own.
  voiceCard_->setObjectName("voiceCard");
  voiceCard_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  voiceCard_->setHoverDuration(kChromecastBannerHoverDuration);
  voiceCard_->setMaximumWidth(points(CastCanvas::voiceCardMaximumWidth));
  voiceCard_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  setFixedFrame(tile_, CastCanvas::iconTileSize, CastCanvas::iconTileSize);
  Stack::horizontal(tile_, 0, Qt::AlignCenter).add(icon_);
  setAccessibilityHidden(tile_, true);
  setAccessibilityHidden(chevron_, true);

  title_->setLineLimit(1);
  badgeText_->setLineLimit(1);
  badge_->setFocusPolicy(Qt::NoFocus);
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  badge_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  Stack::horizontal(
      badge_, 0, Qt::AlignVCenter,
      Insets::symmetric(CastCanvas::badgeHorizontalPadding, CastCanvas::badgeVerticalPadding))
      .add(badgeText_);
  detail_->setColor(ColorSpec::system(SystemColor::secondary));
  detail_->setLineLimit(0);
  detail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  auto card = Stack::horizontal(voiceCard_, CastCanvas::voiceCardSpacing, Qt::AlignVCenter,
                                Insets::symmetric(CastCanvas::voiceCardHorizontalPadding,
                                                  CastCanvas::voiceCardVerticalPadding));
  auto column = Stack::vertical(nullptr, CastCanvas::voiceTextSpacing, Qt::AlignLeft);
  auto titleRow = Stack::horizontal(nullptr, CastCanvas::voiceTitleSpacing, Qt::AlignVCenter);
  titleRow.add(title_).add(badge_).spacer();
  column.add(titleRow).add(detail_);
  // The text column takes the card's free width, so the chevron ends the row at least 8 after
  // it.
  card.add(tile_).add(column, 1).gap(CastCanvas::chevronMinimumGap).add(chevron_);

  auto row = Stack::horizontal(
      this, CastCanvas::bannerSpacing, Qt::AlignVCenter,
      Insets::symmetric(CastCanvas::bannerHorizontalPadding, CastCanvas::bannerVerticalPadding));
  row.layout()->addStretch(1);
  row.add(photo_).add(voiceCard_, 100);
  row.layout()->addStretch(1);

  setOnHoverChange([this](bool hovered) {
    hovered_ = hovered;
    sendHover(voiceCard_, hovered);
    refresh();
  });
  setOnTap([this] {
    canvas_.voiceSettingsRequested().emit();
    canvas_.refresh();
  });
  refresh();
}

void ChromecastVoiceBanner::refresh() {
  const ChromecastMappingCanvasInputs& inputs = canvas_.inputs();
  look_ = chromecastVoiceBannerLook(inputs.voiceActive, hovered_);
  voiceCard_->setSurfaceStyle(voiceCardStyle(chromecastVoiceBannerLook(inputs.voiceActive, false)));
  voiceCard_->setHoverStyle(voiceCardStyle(chromecastVoiceBannerLook(inputs.voiceActive, true)));
  SurfaceStyle tile;
  tile.cornerRadius = CastCanvas::iconTileRadius;
  tile.fills = {look_.tileFill};
  tile_->setSurfaceStyle(tile);
  icon_->setName(look_.symbol);
  icon_->setColor(look_.tint);
  title_->setText(inputs.labels.voiceTitle);
  badgeText_->setText(inputs.labels.voiceFixed);
  badgeText_->setColor(look_.tint);
  detail_->setText(inputs.labels.voiceDetail);
  chevron_->setColor(look_.chevronColor);
  badge_->setBackground(look_.badgeFill, std::nullopt);
  setAccessibilityLabel(this, inputs.labels.voiceTitle + ", " + inputs.labels.voiceFixed + ", " +
                                  inputs.labels.voiceDetail);
}

// ---- The grid ----

// Places the cards in as many columns as fit, each as wide as the columns share, every row as
// high as its tallest card.
class ChromecastMappingCanvas::Grid final : public QWidget {
 public:
  explicit Grid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  void setCards(std::vector<ChromecastControlCard*> cards) { cards_ = std::move(cards); }

  int columns(int width) const { return chromecastGridColumnCount(width); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const auto heights = rowHeights(width);
    int height = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
      height += heights[i] + (i > 0 ? points(CastCanvas::rowSpacing) : 0);
    }
    return height;
  }
  QSize sizeHint() const override {
    const int width = points(CastCanvas::columnMinimum);
    return {width, heightForWidth(std::max(width, this->width()))};
  }
  QSize minimumSizeHint() const override { return {points(CastCanvas::columnMinimum), 0}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  double columnWidth(int width) const {
    const int count = columns(width);
    return std::max(0.0, (width - CastCanvas::columnSpacing * (count - 1)) / count);
  }

  std::vector<int> rowHeights(int width) const {
    const int count = columns(width);
    const int cardWidth = static_cast<int>(std::floor(columnWidth(width)));
    std::vector<int> heights;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      if (i % count == 0) {
        heights.push_back(0);
      }
      ChromecastControlCard* card = cards_[i];
      const int height =
          card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
      heights.back() = std::max(heights.back(), height);
    }
    return heights;
  }

  void place() {
    const int count = columns(width());
    const double cardWidth = columnWidth(width());
    const auto heights = rowHeights(width());
    int y = 0;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      const std::size_t row = i / count;
      const std::size_t column = i % count;
      if (column == 0 && row > 0) {
        y += heights[row - 1] + points(CastCanvas::rowSpacing);
      }
      const double x = column * (cardWidth + CastCanvas::columnSpacing);
      const int left = static_cast<int>(std::lround(x));
      const int right = static_cast<int>(std::lround(x + cardWidth));
      cards_[i]->setGeometry(left, y, right - left, heights[row]);
    }
    const int needed = heightForWidth(width());
    if (height() != needed) {
      setFixedHeight(needed);
    }
  }

  std::vector<ChromecastControlCard*> cards_;
};

// ---- The canvas ----

ChromecastMappingCanvas::ChromecastMappingCanvas(
    const RemoteCatalogPhoto::BundleResolver& resolveBundle,
    const TextLookup& preferredLanguageTexts, const ChromecastMappingCanvasSource& source,
    ChromecastMappingCanvasInputs inputs, QWidget* parent)
    : QWidget(parent), source_(source), inputs_(std::move(inputs)) {
  setObjectName("chromecastMappingCanvas");
  banner_ = new ChromecastVoiceBanner(*this, resolveBundle, preferredLanguageTexts);
  grid_ = new Grid(this);
  for (const std::string& id : chromecastCanvasControlIDs()) {
    cards_.push_back(new ChromecastControlCard(id, *this, grid_));
  }
  grid_->setCards(cards_);
  Stack::vertical(this, CastCanvas::stackSpacing, Qt::Alignment(),
                  {CastCanvas::verticalInset, 0, CastCanvas::verticalInset, 0})
      .add(banner_)
      .add(grid_);
}

ChromecastMappingCanvas::~ChromecastMappingCanvas() = default;

void ChromecastMappingCanvas::setInputs(ChromecastMappingCanvasInputs inputs) {
  inputs_ = std::move(inputs);
  refresh();
}

void ChromecastMappingCanvas::refresh() {
  banner_->refresh();
  for (ChromecastControlCard* card : cards_) {
    card->refresh();
  }
  grid_->updateGeometry();
}

ChromecastControlCard* ChromecastMappingCanvas::card(std::string_view controlID) const {
  const auto found = std::ranges::find_if(cards_, [controlID](const ChromecastControlCard* card) {
    return card->controlID() == controlID;
  });
  return found == cards_.end() ? nullptr : *found;
}

int ChromecastMappingCanvas::columnCount() const {
  return grid_->columns(grid_->width());
}

}  // namespace kestrune
