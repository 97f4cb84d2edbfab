#include "Kestrune/settings_window/views/MappingHoldEditorPanel.h"

#include <QGridLayout>
#include <QPainter>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/views/MappingSaveStatusRow.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "ViewKit/Button.h"
#include "ViewKit/Grid.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using lumaro::viewkit::Toggle;
using lumaro::viewkit::ToggleStyle;
using HoldMetrics = MappingHoldEditorMetrics;

namespace {

ColorSpec holdAccent(double opacity = 1) {
  return ColorSpec::system(SystemColor::accent, opacity);
}
ColorSpec holdSecondary() {
  return ColorSpec::system(SystemColor::secondary);
}

Text* holdLine(const std::string& value, lumaro::viewkit::FontSpec font, ColorSpec color) {
  return panelText(value, font, color, 0, nullptr);
}

// The hold tag beside the button's name: the text on an accent capsule.
class HoldTag final : public QWidget {
 public:
  explicit HoldTag(const std::string& title) {
    auto* text = new Text(title, {HoldMetrics::tagSize, FontWeight::semibold});
    text->setColor(holdAccent());
    text->setLineLimit(1);
    Stack::horizontal(
        this, 0, Qt::AlignVCenter,
        Insets::symmetric(HoldMetrics::tagHorizontalInset, HoldMetrics::tagVerticalInset))
        .add(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lumaro::viewkit::resolveColor(this, holdAccent(0.12)));
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
  }
};

}  // namespace

MappingHoldOptionCardView::MappingHoldOptionCardView(const MappingHoldOptionCard& card,
                                                     QWidget* parent)
    : SelectionTile(
          SelectionTileLook{
              .selectedFill = holdAccent(0.12),
              .fill = ColorSpec::system(SystemColor::primary, 0.04),
              .selectedStroke = holdAccent(0.55),
              .stroke = std::nullopt,
              .cornerRadius = HoldMetrics::cardCornerRadius,
          },
          parent),
      card_(card) {
  setObjectName(QString::fromStdString("mappingHoldCard:" + std::string(lumaro::toRaw(card.mode))));
  setSelected(card.selected);
  setEnabled(card.enabled);
  setText(QString::fromStdString(card.title));
  setAccessibleName(text());
  auto* titleRow = new QWidget;
  auto* mark =
      new SymbolImage(card.selected ? "checkmark.circle.fill" : "circle",
                      {HoldMetrics::cardTitleSize}, card.selected ? holdAccent() : holdSecondary());
  auto* title =
      holdLine(card.title, {HoldMetrics::cardTitleSize}, ColorSpec::system(SystemColor::primary));
  Stack::horizontal(titleRow, HoldMetrics::cardTitleSpacing, Qt::AlignTop).add(mark).add(title, 1);
  const double bottom =
      card.clearLongOffer ? HoldMetrics::cardOfferBottomInset : HoldMetrics::cardInset;
  Stack column = Stack::vertical(
      this, HoldMetrics::cardSpacing, Qt::Alignment(),
      Insets{HoldMetrics::cardInset, HoldMetrics::cardInset, bottom, HoldMetrics::cardInset});
  column.add(titleRow);
  std::vector<QWidget*> parts{titleRow};
  if (!card.description.empty()) {
    parts.push_back(holdLine(card.description, {HoldMetrics::lineSize}, holdSecondary()));
  }
  for (const auto* values : {&card.notes, &card.blockers}) {
    for (const std::string& value : *values) {
      parts.push_back(holdLine(value, {HoldMetrics::lineSize}, holdSecondary()));
    }
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    column.add(parts[i]);
  }
  column.spacer();
  for (QWidget* part : parts) {
    letClicksThrough(part);
  }
  setMinimumHeight(points(HoldMetrics::cardMinimumHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

MappingHoldEditorPanel::MappingHoldEditorPanel(MappingEditorPorts& ports,
                                               MappingSaveStatusRow* saveStatus,
                                               RemoteButton button, bool profileUnsupported,
                                               QWidget* parent)
    : QWidget(parent),
      ports_(ports),
      button_(button),
      profileUnsupported_(profileUnsupported),
      saveStatus_(saveStatus) {
  setObjectName("mappingHoldEditorPanel");
  Stack::vertical(this, 0, Qt::Alignment());
  shown_ = mappingHoldEditorLayout(ports_.source, ports_.texts, button_, profileUnsupported_);
  build();
  following_ = ports_.source.changed().connect([this] { refresh(); });
}

MappingHoldEditorPanel::~MappingHoldEditorPanel() {
  following_ = {};
}

void MappingHoldEditorPanel::refresh() {
  MappingHoldEditorLayout layout =
      mappingHoldEditorLayout(ports_.source, ports_.texts, button_, profileUnsupported_);
  if (layout == shown_) {
    return;
  }
  shown_ = std::move(layout);
  build();
}

void MappingHoldEditorPanel::build() {
  if (content_ != nullptr) {
    // The status row stays; the rest goes once the event that changed it has been handled, since
    // the control that was used may belong to it.
    saveStatus_->setParent(nullptr);
    content_->hide();
    QWidget::layout()->removeWidget(content_);
    content_->deleteLater();
  }
  cards_.clear();
  clearLong_ = nullptr;
  status_ = nullptr;
  rapidPress_ = nullptr;
  singleClickHelp_ = nullptr;
  const auto& texts = ports_.texts;

  content_ = new QWidget;
  Stack parts = Stack::vertical(content_, HoldMetrics::spacing, Qt::Alignment());
  parts.add(header());
  parts.add(holdLine(texts.text("button_mapping.hold.target"),
                     {HoldMetrics::targetSize, FontWeight::semibold},
                     ColorSpec::system(SystemColor::primary)));
  if (!shown_.cards.empty()) {
    auto* grid = new QWidget;
    grid->setObjectName("mappingHoldCards");
    lumaro::viewkit::Grid cells = lumaro::viewkit::Grid::flexible(
        grid, std::vector<lumaro::viewkit::GridColumn>(HoldMetrics::columns),
        HoldMetrics::gridSpacing, HoldMetrics::gridSpacing);
    for (const MappingHoldOptionCard& card : shown_.cards) {
      cells.add(cardCell(card));
    }
    parts.add(grid);
  }
  if (shown_.profileUnavailable) {
    parts.add(holdLine(texts.text("button_mapping.hold_profile_unavailable"),
                       {HoldMetrics::lineSize}, holdAccent()));
  }
  if (shown_.statusLine) {
    status_ = holdLine(*shown_.statusLine, {HoldMetrics::lineSize}, holdAccent());
    status_->setObjectName("mappingHoldStatus");
    parts.add(status_);
  }
  if (shown_.singleClickRow != MappingSingleClickRow::none) {
    parts.gap(HoldMetrics::dividerTopInset);
    parts.add(new PanelDivider(nullptr));
    if (shown_.singleClickRow == MappingSingleClickRow::rapidPress) {
      parts.add(rapidPressRow());
    } else {
      singleClickHelp_ = holdLine(texts.text("button_mapping.single_click.help"),
                                  {HoldMetrics::lineSize}, holdSecondary());
      parts.add(singleClickHelp_);
    }
  }
  QWidget::layout()->addWidget(content_);
}

QWidget* MappingHoldEditorPanel::header() {
  const auto& texts = ports_.texts;
  auto* row = new QWidget;
  auto* group = new QWidget;
  auto* name = new Text(shown_.buttonName, {HoldMetrics::nameSize, FontWeight::semibold});
  name->setLineLimit(1);
  Stack::horizontal(group, HoldMetrics::headerGroupSpacing, Qt::AlignVCenter)
      .add(new SymbolImage(shown_.symbol, {HoldMetrics::symbolSize, FontWeight::semibold},
                           holdAccent()))
      .add(name)
      .add(new HoldTag(texts.text("button_mapping.hold.entry")));

  clear_ = new Button(ButtonStyle::bordered);
  clear_->setObjectName("mappingHoldClear");
  compatibilityButtonStyle(clear_, CompatibilityButtonStyle::standard, ports_.renderingPolicy);
  clear_->setTitle(texts.text("button_mapping.hold.clear"));
  clear_->setToolTip(QString::fromStdString(texts.text("button_mapping.hold.clear.help")));
  clear_->setEnabled(shown_.clearEnabled);
  const RemoteButton button = button_;
  MappingEditorRequests& requests = ports_.requests;
  clear_->setAction(
      [&requests, button] { requests.setMappingHoldMode(button, RemoteButtonHoldMode::once); });
  Stack::horizontal(row, HoldMetrics::headerSpacing, Qt::AlignVCenter)
      .add(group)
      .spacer()
      .add(saveStatus_)
      .add(clear_);
  return row;
}

QWidget* MappingHoldEditorPanel::cardCell(const MappingHoldOptionCard& card) {
  auto* cell = new QWidget;
  auto* stack = new QGridLayout(cell);
  stack->setContentsMargins(0, 0, 0, 0);
  auto* view = new MappingHoldOptionCardView(card);
  MappingEditorRequests& requests = ports_.requests;
  const RemoteButton button = button_;
  const RemoteButtonHoldMode mode = card.mode;
  QObject::connect(view, &QAbstractButton::clicked, view,
                   [&requests, button, mode] { requests.setMappingHoldMode(button, mode); });
  stack->addWidget(view, 0, 0);
  cards_.push_back(view);
  if (card.clearLongOffer) {
    const auto& texts = ports_.texts;
    auto* offer = new Button(ButtonStyle::borderless);
    offer->setObjectName("mappingHoldClearLong");
    offer->setTitle(texts.text("button_mapping.hold.clear_long_to_enable"));
    offer->setFont(lumaro::viewkit::systemFont(HoldMetrics::lineSize, FontWeight::medium));
    offer->setEnabled(card.clearLongEnabled);
    offer->setAction([&requests, button] { requests.clearLongPressForRepeat(button); });
    auto* holder = new QWidget;
    Stack::horizontal(holder, 0, Qt::AlignVCenter, Insets::all(HoldMetrics::offerInset)).add(offer);
    holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stack->addWidget(holder, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    clearLong_ = offer;
  }
  return cell;
}

QWidget* MappingHoldEditorPanel::rapidPressRow() {
  const auto& texts = ports_.texts;
  auto* row = new QWidget;
  row->setObjectName("mappingRapidPress");
  row->setToolTip(QString::fromStdString(texts.text("button_mapping.rapid_press_help")));
  auto* top = new QWidget;
  rapidPress_ = new Toggle(ToggleStyle::switchStyle);
  rapidPress_->setObjectName("mappingRapidPressSwitch");
  MappingEditorPorts& ports = ports_;
  const RemoteButton button = button_;
  rapidPress_->setIsOn(
      {[&ports, button] { return ports.source.allowsRapidPress(button); },
       [&ports, button](const bool& on) { ports.requests.setAllowsRapidPress(button, on); }});
  rapidPress_->setEnabled(shown_.rapidPressEnabled);
  rapidPress_->setAccessibleName(QString::fromStdString(texts.text("button_mapping.rapid_press")));
  Stack::horizontal(top, HoldMetrics::rapidPressRowSpacing, Qt::AlignVCenter)
      .add(holdLine(texts.text("button_mapping.rapid_press"),
                    {HoldMetrics::targetSize, FontWeight::semibold},
                    ColorSpec::system(SystemColor::primary)))
      .spacer()
      .add(rapidPress_);
  Stack::vertical(row, HoldMetrics::rapidPressSpacing, Qt::Alignment())
      .add(top)
      .add(holdLine(texts.text("button_mapping.hold.rapid_press_description"),
                    {HoldMetrics::lineSize}, holdSecondary()));
  return row;
}

}  // namespace kestrune
