#include "Kestrune/settings_window/views/MappingGestureTimingSection.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Slider.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Slider;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SurfaceStyle;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

using TimingMetrics = GestureTimingSectionMetrics;

const ColorSpec kGesturePrimary = ColorSpec::system(SystemColor::primary);
const ColorSpec kGestureMuted = ColorSpec::system(SystemColor::secondary);
const ColorSpec kGestureAccent = ColorSpec::system(SystemColor::accent);

std::string gestureBoundText(std::int64_t value) {
  return std::to_string(value);
}

Button* gestureSectionButton(const std::string& title, CompatibilityButtonStyle style,
                             const MappingPagePorts& ports, QWidget* parent) {
  return compatibilityButton(title, style, ports.renderingPolicy, parent);
}

// A rounded card with the primary colour faintly filled, outlined when asked.
Surface* gestureCard(double cornerRadius, std::optional<ColorSpec> outline, QWidget* parent) {
  auto* card = new Surface(parent);
  SurfaceStyle style;
  style.cornerRadius = cornerRadius;
  style.fills = {kGesturePrimary.withOpacity(TimingMetrics::fillOpacity)};
  style.border = outline;
  style.borderWidth = 1;
  card->setSurfaceStyle(style);
  return card;
}

}  // namespace

// ---- GestureTimingSlider ----

GestureTimingSlider::GestureTimingSlider(const std::string& title, GestureTimingRange range,
                                         std::function<std::int64_t()> value,
                                         std::function<void(double)> moved, QWidget* parent)
    : QWidget(parent),
      slider_(new Slider(static_cast<double>(range.lower), static_cast<double>(range.upper),
                         kGestureTimingStep, nullptr)),
      value_(new Text({}, kGestureSliderValueFont, nullptr)) {
  slider_->bind({[value = std::move(value)] { return static_cast<double>(value()); },
                 [moved = std::move(moved)](const double& shown) { moved(shown); }});
  auto* titleRow = new QWidget(this);
  Stack::horizontal(titleRow, 0, Qt::AlignVCenter)
      .add(panelText(title, kGestureSliderTitleFont, kGesturePrimary, 1, titleRow))
      .spacer()
      .add(value_);
  auto* sliderRow = new QWidget(this);
  Stack::horizontal(sliderRow, TimingMetrics::sliderRowSpacing, Qt::AlignVCenter)
      .add(panelText(gestureBoundText(range.lower), kGestureBoundFont, kGestureMuted, 1, sliderRow))
      .add(slider_, 1)
      .add(
          panelText(gestureBoundText(range.upper), kGestureBoundFont, kGestureMuted, 1, sliderRow));
  Stack::vertical(this, TimingMetrics::sliderSpacing, {}).add(titleRow).add(sliderRow);
}

void GestureTimingSlider::setValueText(const std::string& text) {
  value_->setText(text);
  slider_->update();
}

// ---- LearningMeasurementCard ----

LearningMeasurementCard::LearningMeasurementCard(QWidget* parent)
    : Surface(parent),
      title_(new Text({}, kGestureTileTitleFont, this)),
      hint_(panelText({}, kGestureSmallFont, kGestureMuted, 0, this)),
      value_(new Text(
          {}, {12, lumaro::viewkit::FontWeight::regular, lumaro::viewkit::FontDesign::monospaced},
          this)) {
  setMinimumHeight(lumaro::viewkit::points(TimingMetrics::tileMinimumHeight));
  Stack::vertical(this, TimingMetrics::tileSpacing, Qt::AlignLeft,
                  Insets::all(TimingMetrics::tilePadding))
      .add(title_)
      .add(hint_)
      .spacer()
      .add(value_);
}

void LearningMeasurementCard::setTile(const LearningMeasurementTile& tile, const std::string& title,
                                      const std::string& hint, const std::string& value) {
  tile_ = tile;
  setObjectName(QString("learningMeasurementCard:%1").arg(tile.number));
  title_->setText(title);
  hint_->setText(hint);
  value_->setText(value);
  value_->setColor(tile.milliseconds ? kGesturePrimary : kGestureMuted);
  SurfaceStyle style;
  style.cornerRadius = TimingMetrics::tileCornerRadius;
  style.fills = {ColorSpec::system(SystemColor::textBackground)};
  style.border =
      tile.current ? kGestureAccent : kGestureMuted.withOpacity(TimingMetrics::tileOutlineOpacity);
  style.borderWidth = tile.current ? 2 : 1;
  setSurfaceStyle(style);
}

// ---- MappingGestureTimingSection ----

MappingGestureTimingSection::MappingGestureTimingSection(MappingPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("mappingGestureTimingSection");
  const LocalizationStore& texts = ports_.texts;
  const MappingPanelSource& panels = ports_.panels;
  auto* content = new QWidget;

  auto* heading = new QWidget(content);
  Stack::vertical(heading, TimingMetrics::headingSpacing, Qt::AlignLeft)
      .add(panelText(texts.text("button_mapping.gesture.title"), kGestureTitleFont, kGesturePrimary,
                     1, heading))
      .add(panelText(texts.text("button_mapping.gesture.subtitle"), kGestureSubtitleFont,
                     kGestureMuted, 0, heading));

  // The timing block.
  auto* timing = new QWidget(content);
  auto* sliders = new QWidget(timing);
  doubleClick_ = new GestureTimingSlider(
      texts.text("button_mapping.timing_double"), kDoubleClickRange,
      [&panels] { return panels.gestureTimingDraft().doubleClickMilliseconds; },
      [&ports](double value) { MappingGestureTimingPresenter(ports).doubleClickMoved(value); },
      sliders);
  doubleClick_->setObjectName("gestureTimingDoubleClickSlider");
  longPress_ = new GestureTimingSlider(
      texts.text("button_mapping.timing_long"), kLongPressRange,
      [&panels] { return panels.gestureTimingDraft().longPressMilliseconds; },
      [&ports](double value) { MappingGestureTimingPresenter(ports).longPressMoved(value); },
      sliders);
  longPress_->setObjectName("gestureTimingLongPressSlider");
  Stack::horizontal(sliders, TimingMetrics::slidersSpacing, Qt::AlignTop)
      .add(doubleClick_, 1)
      .add(longPress_, 1);
  Surface* saveRow = gestureCard(TimingMetrics::saveRowCornerRadius, std::nullopt, timing);
  saveRow->setObjectName("gestureTimingSaveRow");
  saveLine_ = panelText({}, kGestureSmallFont, kGestureMuted, 0, saveRow);
  save_ = gestureSectionButton(texts.text("common.action.save"),
                               CompatibilityButtonStyle::prominent, ports, saveRow);
  save_->setAction([&ports] { MappingGestureTimingPresenter(ports).savePressed(); });
  Stack::horizontal(saveRow, TimingMetrics::saveRowSpacing, Qt::AlignVCenter,
                    Insets::all(TimingMetrics::saveRowPadding))
      .add(saveLine_, 1)
      .add(save_);
  Stack::vertical(timing, TimingMetrics::timingSpacing, {})
      .add(panelText(texts.text("button_mapping.timing_title"), kGestureBlockTitleFont,
                     kGesturePrimary, 1, timing))
      .add(sliders)
      .add(saveRow);

  // The learning card.
  Surface* card =
      gestureCard(TimingMetrics::cardCornerRadius,
                  kGestureMuted.withOpacity(TimingMetrics::cardOutlineOpacity), content);
  card->setObjectName("gestureLearningCard");
  auto* titleRow = new QWidget(card);
  status_ = panelText({}, kGestureStatusFont, kGestureAccent, 1, titleRow);
  Stack::horizontal(titleRow, 0, Qt::AlignVCenter)
      .add(panelText(texts.text("button_mapping.learning.title"), kGestureBlockTitleFont,
                     kGesturePrimary, 1, titleRow))
      .spacer()
      .add(status_);
  auto* tileRow = new QWidget(card);
  Stack tileStack = Stack::horizontal(tileRow, TimingMetrics::tilesSpacing, Qt::AlignTop);
  for (LearningMeasurementCard*& tile : tiles_) {
    tile = new LearningMeasurementCard(tileRow);
    tileStack.add(tile, 1);
  }
  availability_ = panelText({}, kGestureSmallFont, kGestureAccent, 0, card);
  auto* buttons = new QWidget(card);
  restart_ = gestureSectionButton(texts.text("button_mapping.learning.restart"),
                                  CompatibilityButtonStyle::standard, ports, buttons);
  start_ = gestureSectionButton(texts.text("button_mapping.learning.start"),
                                CompatibilityButtonStyle::prominent, ports, buttons);
  for (Button* button : {restart_, start_}) {
    button->setAction([&ports] { MappingGestureTimingPresenter(ports).learningPressed(); });
  }
  Stack::horizontal(buttons, TimingMetrics::buttonsSpacing, Qt::AlignVCenter)
      .spacer()
      .add(restart_)
      .add(start_);
  Stack::vertical(card, TimingMetrics::cardSpacing, {}, Insets::all(TimingMetrics::cardPadding))
      .add(titleRow)
      .add(panelText(texts.text("button_mapping.learning.subtitle"), kGestureSmallFont,
                     kGestureMuted, 0, card))
      .add(tileRow)
      .add(availability_)
      .add(buttons);

  Stack::vertical(content, TimingMetrics::spacing, {}).add(heading).add(timing).add(card);
  Stack::vertical(this, 0, {}).add(new GlassPanel(content, this));
  changed_ = ports_.page.changed().connect([this] { refresh(); });
  refresh();
}

MappingGestureTimingSection::~MappingGestureTimingSection() = default;

void MappingGestureTimingSection::refresh() {
  const MappingGestureTimingPresenter presenter(ports_);
  const GestureTimingSectionPresentation shown = presenter.section();
  const LocalizationStore& texts = ports_.texts;

  doubleClick_->setValueText(presenter.millisecondsText(shown.draft.doubleClickMilliseconds));
  longPress_->setValueText(presenter.millisecondsText(shown.draft.longPressMilliseconds));
  saveLine_->setText(texts.text(shown.saveLineKey));
  saveLine_->setColor(shown.saveConfirmed ? ColorSpec::system(SystemColor::green) : kGestureMuted);
  save_->setEnabled(shown.saveEnabled);

  status_->setText(presenter.statusText(shown.status));
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const LearningMeasurementTile& tile = shown.tiles[i];
    tiles_[i]->setTile(tile, presenter.tileTitle(tile), texts.text(tile.hintKey),
                       tile.milliseconds ? presenter.millisecondsText(*tile.milliseconds)
                                         : texts.text("button_mapping.learning.waiting"));
  }
  availability_->setText(shown.availabilityKey ? texts.text(*shown.availabilityKey) : "");
  availability_->setVisible(shown.availabilityKey.has_value());
  restart_->setEnabled(shown.restartEnabled);
  start_->setEnabled(shown.startEnabled);
}

}  // namespace kestrune
