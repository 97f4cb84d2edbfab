#include "Kestrune/settings_window/views/MappingActionFilterControl.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <utility>

#include "Kestrune/localization/LocalizationStore.h"
#include "ViewKit/Layout.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::resolveColor;
using lumaro::viewkit::ScrollView;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::systemFont;

namespace {

constexpr double kChipHorizontalPadding = 12;

QFont chipFont(bool selected) {
  return systemFont(
      {MappingFilterChipMetrics::fontSize, selected ? FontWeight::semibold : FontWeight::medium});
}

}  // namespace

MappingFilterChipButton::MappingFilterChipButton(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(false);
  setFocusPolicy(Qt::NoFocus);
}

void MappingFilterChipButton::setChip(const MappingFilterChip& chip, const std::string& title) {
  chip_ = chip;
  setText(QString::fromStdString(title));
  setObjectName(
      QString::fromStdString("mappingFilterChip:" + std::string(lumaro::toRaw(chip.filter))));
  setAccessibleName(text());
  setAccessibleDescription(chip.selected ? "selected" : "");
  updateGeometry();
  update();
}

QSize MappingFilterChipButton::sizeHint() const {
  const QFontMetrics metrics(chipFont(chip_.selected));
  return {metrics.horizontalAdvance(text()) + points(2 * kChipHorizontalPadding),
          points(MappingFilterChipMetrics::chipMinimumHeight)};
}

void MappingFilterChipButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = area.height() / 2;
  if (chip_.selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolveColor(this, ColorSpec::system(SystemColor::accent)));
    painter.drawRoundedRect(area, radius, radius);
    painter.setPen(QColor(Qt::white));
  } else {
    painter.setPen(QPen(resolveColor(this, ColorSpec::system(SystemColor::secondary, 0.22)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area, radius, radius);
    painter.setPen(resolveColor(this, ColorSpec::system(SystemColor::secondary)));
  }
  painter.setFont(chipFont(chip_.selected));
  painter.drawText(rect(), Qt::AlignCenter, text());
}

MappingActionFilterControl::MappingActionFilterControl(MappingEditorPorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("mappingActionFilterControl");
  setFixedHeight(points(MappingFilterChipMetrics::rowHeight));
  auto* scroll = new ScrollView;
  scroll->setShowsIndicators(false);
  scroll->setWidgetResizable(false);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  row_ = new QWidget;
  Stack::horizontal(row_, MappingFilterChipMetrics::spacing, Qt::AlignVCenter,
                    Insets::symmetric(MappingFilterChipMetrics::horizontalInset,
                                      MappingFilterChipMetrics::verticalInset));
  scroll->setContent(row_);
  Stack::vertical(this, 0, {}).add(scroll);
  refresh();
  following_ = ports_.source.changed().connect([this] { refresh(); });
}

void MappingActionFilterControl::refresh() {
  auto chips =
      mappingFilterChips(ports_.source.mappingActionFilter(), ports_.source.macroFeatureVisible());
  if (chips == shown_) {
    return;
  }
  const std::vector<MappingFilterChip> previous = std::exchange(shown_, chips);
  auto* layout = row_->layout();
  while (chips_.size() < chips.size()) {
    auto* button = new MappingFilterChipButton;
    const std::size_t index = chips_.size();
    QObject::connect(button, &QAbstractButton::clicked, this, [this, index] {
      if (index < shown_.size()) {
        ports_.requests.selectMappingFilter(shown_[index].filter);
      }
    });
    layout->addWidget(button);
    chips_.push_back(button);
  }
  while (chips_.size() > chips.size()) {
    delete chips_.back();
    chips_.pop_back();
  }
  const auto& texts = ports_.texts;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    if (i >= previous.size() || chips[i] != previous[i]) {
      chips_[i]->setChip(chips[i], texts.text(chips[i].titleKey));
    }
  }
  row_->adjustSize();
}

}  // namespace kestrune
